-- Information pages (HTML) per table, application and client platform. A page stored for every
-- application or every platform (left empty) serves when there is none for the one asked for.
set role oxa_eigar;

create schema oxa_application_info;
grant usage on schema oxa_application_info to public;

create function oxa_application_info.get_info(i_object_type integer, i_application_id integer, i_platform_id integer)
returns text language sql stable as $$
  select i.info
    from oxa_metadata.applikasjon_info i
   where i.objekttype = i_object_type
     and (i.applikasjon_id = i_application_id or i.applikasjon_id is null)
     and (i.plattform_id = i_platform_id or i.plattform_id is null)
   order by i.applikasjon_id is null, i.plattform_id is null
   limit 1
$$;

-- 1 when there is a page, else 0.
create function oxa_application_info.has_info(i_object_type integer, i_application_id integer, i_platform_id integer)
returns integer language sql stable as $$
  select case when oxa_application_info.get_info(i_object_type, i_application_id, i_platform_id) is null
              then 0 else 1 end
$$;
