-- The translations of the program's user texts: each text string has an id, a default language,
-- a category, an owner and one translation per language. Clients read the views v_oxa_trans_* and
-- change strings and translations through the package oxa_translation_admin, which only those
-- holding the administrator role may do; the tables themselves are written by administrators only.
set role oxa_eigar;

create schema oxa_translation;

create table oxa_translation.languages (
  lang_code    varchar(3) primary key check (lang_code = upper(lang_code)),
  lang_name_id varchar(50) not null,
  display      varchar(1) not null default '1' check (display in ('0', '1'))
);

create table oxa_translation.string_categories (
  category varchar(50) primary key
);

create table oxa_translation.strings (
  id                varchar(50) primary key,
  default_lang_code varchar(3) not null references oxa_translation.languages,
  category          varchar(50) not null references oxa_translation.string_categories,
  owner             varchar(100),
  exception_number  numeric,
  creator           varchar(30) not null default compat.sys_context('userenv', 'session_user')
);

create table oxa_translation.translations (
  id        varchar(50) not null references oxa_translation.strings on delete cascade,
  lang_code varchar(3) not null references oxa_translation.languages,
  string    varchar(4000) not null,
  creator   varchar(30) not null default compat.sys_context('userenv', 'session_user'),
  primary key (id, lang_code)
);

-- The views are simple enough to be written through: the viewer edits a string's own columns in
-- place. ROWID is the row's key as text.
create view oxa_translation.v_oxa_trans_strings as
  select id, default_lang_code, category, owner, exception_number, creator, id as rowid
    from oxa_translation.strings;
create view oxa_translation.v_oxa_trans_translations as
  select id, lang_code, string, creator, id || '#' || lang_code as rowid
    from oxa_translation.translations;
create view oxa_translation.v_oxa_trans_languages as
  select lang_code, lang_name_id, display from oxa_translation.languages;
create view oxa_translation.v_oxa_trans_string_categories as
  select category from oxa_translation.string_categories;

-- The package ------------------------------------------------------------------------------------

create schema oxa_translation_admin;

-- Refuses, in words for the user, anyone who may not administer texts. The routines run with the
-- caller's rights, so the table grants stand behind this check as well.
create function oxa_translation_admin.require_admin() returns void
language plpgsql stable as $$
begin
  if not pg_has_role(current_user, 'oxa_admin', 'USAGE') then
    raise exception using errcode = '42501',
      message = 'Du har ikke rett til å endre tekster og oversettelser. Det krever administratorrollen OXA_ADMIN.';
  end if;
end $$;

create procedure oxa_translation_admin.add_string(id text, category text, lang_code text, string text)
language plpgsql as $$
begin
  perform oxa_translation_admin.require_admin();
  if coalesce(add_string.id, '') = '' then
    raise exception using errcode = '23502', message = 'Strengen må ha en ID.';
  end if;
  insert into oxa_translation.strings (id, default_lang_code, category)
    values (add_string.id, upper(add_string.lang_code), add_string.category);
  if coalesce(add_string.string, '') <> '' then
    insert into oxa_translation.translations (id, lang_code, string)
      values (add_string.id, upper(add_string.lang_code), add_string.string);
  end if;
end $$;

create procedure oxa_translation_admin.add_translation(id text, lang_code text, string text)
language plpgsql as $$
begin
  perform oxa_translation_admin.require_admin();
  insert into oxa_translation.translations (id, lang_code, string)
    values (add_translation.id, upper(add_translation.lang_code), add_translation.string);
end $$;

create procedure oxa_translation_admin.replace_translation(id text, lang_code text, string text)
language plpgsql as $$
begin
  perform oxa_translation_admin.require_admin();
  update oxa_translation.translations t
     set string = replace_translation.string
   where t.id = replace_translation.id and t.lang_code = upper(replace_translation.lang_code);
  if not found then
    insert into oxa_translation.translations (id, lang_code, string)
      values (replace_translation.id, upper(replace_translation.lang_code), replace_translation.string);
  end if;
end $$;

create procedure oxa_translation_admin.drop_translation(id text, lang_code text)
language plpgsql as $$
begin
  perform oxa_translation_admin.require_admin();
  delete from oxa_translation.translations t
   where t.id = drop_translation.id and t.lang_code = upper(drop_translation.lang_code);
end $$;

create procedure oxa_translation_admin.drop_string(id text)
language plpgsql as $$
begin
  perform oxa_translation_admin.require_admin();
  delete from oxa_translation.strings s where s.id = drop_string.id;
end $$;

-- Rights --------------------------------------------------------------------------------------------

grant usage on schema oxa_translation, oxa_translation_admin to oxa_bruker, oxa_admin;
grant select on all tables in schema oxa_translation to oxa_bruker, oxa_admin;
grant insert, update, delete on oxa_translation.strings, oxa_translation.translations,
  oxa_translation.v_oxa_trans_strings, oxa_translation.v_oxa_trans_translations to oxa_admin;
grant execute on all functions in schema oxa_translation_admin to oxa_bruker, oxa_admin;
grant execute on all procedures in schema oxa_translation_admin to oxa_bruker, oxa_admin;

reset role;
