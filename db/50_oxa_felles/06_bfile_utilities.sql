-- The package of pictures kept as files beside the database (BFILE). The archive's folder tree binds
-- a wrapper of it to its session with the archive's package, and calls none of its routines; the
-- package is here so that the name the wrapper binds to is there.
set role oxa_eigar;
create schema bfile_utilities;
grant usage on schema bfile_utilities to public;
reset role;
