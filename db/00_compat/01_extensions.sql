-- orafce gives the database pipes (dbms_pipe) that background jobs report through; fuzzystrmatch
-- and xml2 serve the character utilities and the report stylesheets.
create extension if not exists orafce;
create extension if not exists fuzzystrmatch;
create extension if not exists xml2;
