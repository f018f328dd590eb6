-- The image type's getSourceName: the file on the server that holds a picture's content, for a
-- picture kept outside the database. Every picture here is kept whole in the database (getbfile
-- answers its content as well), so none names a file.
reset role;
create function compat.getsourcename(p_image compat.ordimage) returns varchar
language sql immutable as $$ select null::varchar $$;
