-- A photograph (media-group unit) as the media-group frames show it: a title, a film or negative
-- number and a page number beside its stamp picture, and media objects, the versions of the
-- photograph (the original negative, a scan of it, a retouched copy), each with the recording that
-- made it, the persons of that recording and of the version itself, the analog data of a version
-- that is a film or a print, and the media files that hold its pictures.
--
-- Nothing here renames or drops what the media schema had: the units keep their cards and the
-- media files keep theirs; a media file may in addition name the version it is a picture of.
set role oxa_eigar;

alter table oxa_felles.mediagruppe_enhet
  add column if not exists filmnr_negativnr varchar(100),
  add column if not exists sidenr           integer;

-- What kind of version a media object is.
create table oxa_felles.media_objekt_type (
  id   integer primary key,
  navn varchar(100) not null unique
);
grant select on oxa_felles.media_objekt_type to public;

create sequence oxa_felles.media_objekt_seq start 1000;
create table oxa_felles.media_objekt (
  media_objekt_id       integer primary key default nextval('oxa_felles.media_objekt_seq'),
  mediagruppe_enhets_id integer not null references oxa_felles.mediagruppe_enhet on delete cascade,
  media_objekt_type     integer references oxa_felles.media_objekt_type,
  klausul               varchar(400),
  tilstand              varchar(400),
  id_i_samling          varchar(100),
  samling_id            integer,
  oppbevaringssted_id   integer,
  format                varchar(100),
  original_kilde_ref    varchar(400),
  produktnr             varchar(100),
  tittel                varchar(400)
);
create index media_objekt_enhet on oxa_felles.media_objekt (mediagruppe_enhets_id);

-- A media file may be a picture of one version of its card's photograph.
alter table oxa_felles.media_fil
  add column if not exists media_objekt_id integer references oxa_felles.media_objekt on delete set null,
  add column if not exists media_type      integer not null default 1;
create index if not exists media_fil_objekt on oxa_felles.media_fil (media_objekt_id);

create table oxa_felles.opptaks_metode (
  opptaksmetode_id integer primary key,
  betegnelse       varchar(100) not null
);
grant select on oxa_felles.opptaks_metode to public;

-- How a version was made: one recording per version.
create sequence oxa_felles.opptak_seq start 1000;
create table oxa_felles.opptak (
  opptaks_id          integer primary key default nextval('oxa_felles.opptak_seq'),
  opptaksmaal_id      integer not null unique references oxa_felles.media_objekt on delete cascade,
  opptaksmetode_id    integer references oxa_felles.opptaks_metode,
  opptaksdato         date,
  opptaksenhet        varchar(100),
  enhetsinnstillinger varchar(400),
  programvare         varchar(200)
);

create sequence oxa_felles.opptak_person_seq start 1000;
create table oxa_felles.opptak_person (
  opptak_person_id integer primary key default nextval('oxa_felles.opptak_person_seq'),
  opptaks_id       integer not null references oxa_felles.opptak on delete cascade,
  person_id        integer not null references oxa_felles.person,
  personrolle_id   integer references oxa_felles.personrolle
);
create index opptak_person_opptak on oxa_felles.opptak_person (opptaks_id);

create sequence oxa_felles.objekt_person_seq start 1000;
create table oxa_felles.objekt_person (
  objekt_person_id integer primary key default nextval('oxa_felles.objekt_person_seq'),
  media_objekt_id  integer not null references oxa_felles.media_objekt on delete cascade,
  person_id        integer not null references oxa_felles.person,
  personrolle_id   integer references oxa_felles.personrolle
);
create index objekt_person_objekt on oxa_felles.objekt_person (media_objekt_id);

create table oxa_felles.bildeform (
  navn varchar(100) primary key
);
grant select on oxa_felles.bildeform to public;

-- The analog original of a version (a negative, a slide, a print): its key is the version's.
-- The flags are '1' and '0' as the frames store them.
create table oxa_felles.analog_foto (
  analog_foto_id   integer primary key references oxa_felles.media_objekt on delete cascade,
  farge            varchar(1) check (farge in ('0', '1')),
  positiv          varchar(1) check (positiv in ('0', '1')),
  reflekskopi      varchar(1) check (reflekskopi in ('0', '1')),
  filmformat       varchar(100),
  basemateriale    varchar(100) references oxa_felles.basemateriale,
  bildeform        varchar(100) references oxa_felles.bildeform,
  lab_opplysninger varchar(2000)
);

-- The title a photograph is known by: its own, else the first version's, else its card's number.
create schema media_file_utilities;
grant usage on schema media_file_utilities to public;
create function media_file_utilities.get_mediagruppe_tittel(p_mediagruppe_enhets_id numeric) returns varchar
language sql stable as $$
  select coalesce(nullif(e.tittel, ''),
                  (select nullif(m.tittel, '') from oxa_felles.media_objekt m
                    where m.mediagruppe_enhets_id = e.mediagruppe_enhet_id and m.tittel <> ''
                    order by m.media_objekt_id limit 1),
                  'Foto ' || e.mediagruppe_enhet_id)
    from oxa_felles.mediagruppe_enhet e
   where e.mediagruppe_enhet_id = p_mediagruppe_enhets_id
$$;
grant execute on function media_file_utilities.get_mediagruppe_tittel(numeric) to public;

-- The name of a version type, for the lists that show it.
create function oxa_felles.get_media_type_title(p_type numeric) returns varchar
language sql stable as $$ select t.navn from oxa_felles.media_objekt_type t where t.id = p_type $$;

-- Links of photographs with what the frames show and edit of them. ROWID_PK names the link
-- (unit, table, row); title, film number and page number are the photograph's own and are
-- written there, the relation role is the link's.
create view oxa_felles.v_upd_mediagruppe_eksterntobj as
select eo.mediagruppe_enhet_id || ':' || eo.tabell_id || ':' || eo.rad_id as rowid_pk,
       eo.mediagruppe_enhet_id as mediagruppe_enhets_id,
       e.frimerkebilde,
       eo.relasjon_id as relasjons_type,
       e.filmnr_negativnr,
       e.tittel,
       media_file_utilities.get_mediagruppe_tittel(e.mediagruppe_enhet_id) as beregnet_tittel,
       e.sidenr,
       eo.tabell_id as tabell_id_beskrivelse,
       eo.rad_id as rad_id_beskrivelse,
       eo.er_default
  from oxa_felles.mediagruppe_eksterntobjekt eo
  join oxa_felles.mediagruppe_enhet e on e.mediagruppe_enhet_id = eo.mediagruppe_enhet_id;

create function oxa_felles.v_upd_mediagruppe_eksterntobj_skriv() returns trigger
language plpgsql as $$
begin
  if tg_op <> 'UPDATE' then
    raise exception 'Koblinger til fotografier lages og fjernes gjennom mediaserveren' using errcode = '0A000';
  end if;
  if new.mediagruppe_enhets_id is distinct from old.mediagruppe_enhets_id
     or new.tabell_id_beskrivelse is distinct from old.tabell_id_beskrivelse
     or new.rad_id_beskrivelse is distinct from old.rad_id_beskrivelse then
    raise exception 'En kobling kan ikke flyttes til et annet fotografi eller objekt' using errcode = '0A000';
  end if;
  update oxa_felles.mediagruppe_enhet e
     set tittel = new.tittel, filmnr_negativnr = new.filmnr_negativnr, sidenr = new.sidenr
   where e.mediagruppe_enhet_id = old.mediagruppe_enhets_id
     and (e.tittel, e.filmnr_negativnr, e.sidenr) is distinct from (new.tittel, new.filmnr_negativnr, new.sidenr);
  update oxa_felles.mediagruppe_eksterntobjekt eo
     set relasjon_id = new.relasjons_type
   where eo.mediagruppe_enhet_id = old.mediagruppe_enhets_id and eo.tabell_id = old.tabell_id_beskrivelse
     and eo.rad_id = old.rad_id_beskrivelse and eo.relasjon_id is distinct from new.relasjons_type;
  if not found and not exists (select 1 from oxa_felles.mediagruppe_eksterntobjekt eo
                                where eo.mediagruppe_enhet_id = old.mediagruppe_enhets_id
                                  and eo.tabell_id = old.tabell_id_beskrivelse
                                  and eo.rad_id = old.rad_id_beskrivelse) then
    return null;
  end if;
  return new;
end $$;
create trigger v_upd_mediagruppe_eksterntobj_skriv instead of insert or update or delete
  on oxa_felles.v_upd_mediagruppe_eksterntobj
  for each row execute function oxa_felles.v_upd_mediagruppe_eksterntobj_skriv();

-- The names of a recording's persons, with their roles, as one line.
create function oxa_felles.opptak_personer(p_opptaks_id integer) returns varchar
language sql stable as $$
  select string_agg(p.navn || coalesce(' (' || r.navn || ')', ''), ', ' order by p.navn, op.opptak_person_id)
    from oxa_felles.opptak_person op
    join oxa_felles.person p on p.person_id = op.person_id
    left join oxa_felles.personrolle r on r.personrolle_id = op.personrolle_id
   where op.opptaks_id = p_opptaks_id
$$;

-- The versions of the photographs with their recordings and files: one row per media file of a
-- version, one for a version without files.
create view oxa_felles.v_opptak_media_objekt_fil as
select m.mediagruppe_enhets_id, m.media_objekt_id, o.opptaks_id, m.media_objekt_id as analog_foto_id,
       oxa_felles.opptak_personer(o.opptaks_id) as personer,
       o.opptaksdato, t.navn as versjonstype,
       (f.bilde).height as hoyde, (f.bilde).width as bredde, (f.bilde).contentlength as storrelse,
       (f.bilde).fileformat as filformat, (f.bilde).mimetype as innholdstype,
       o.opptaksenhet, f.mediafil_id
  from oxa_felles.media_objekt m
  left join oxa_felles.opptak o on o.opptaksmaal_id = m.media_objekt_id
  left join oxa_felles.media_objekt_type t on t.id = m.media_objekt_type
  left join oxa_felles.media_fil f on f.media_objekt_id = m.media_objekt_id and f.media_type = 1;

-- The same for the operation staff, with the file's name as it came to the server.
create view oxa_felles.v_opptak_media_fil_drift as
select v.*, f.orig_filnamn as server_filnavn
  from oxa_felles.v_opptak_media_objekt_fil v
  left join oxa_felles.media_fil f on f.mediafil_id = v.mediafil_id;

-- Everybody who took part in a photograph: in the recordings of its versions and in the versions
-- themselves.
create view oxa_felles.v_mediagruppe_person as
select m.mediagruppe_enhets_id, p.person_id, p.navn, r.navn as rolle, 'Opptak' as knyttet_til
  from oxa_felles.media_objekt m
  join oxa_felles.opptak o on o.opptaksmaal_id = m.media_objekt_id
  join oxa_felles.opptak_person op on op.opptaks_id = o.opptaks_id
  join oxa_felles.person p on p.person_id = op.person_id
  left join oxa_felles.personrolle r on r.personrolle_id = op.personrolle_id
union all
select m.mediagruppe_enhets_id, p.person_id, p.navn, r.navn, 'Versjon'
  from oxa_felles.media_objekt m
  join oxa_felles.objekt_person op on op.media_objekt_id = m.media_objekt_id
  join oxa_felles.person p on p.person_id = op.person_id
  left join oxa_felles.personrolle r on r.personrolle_id = op.personrolle_id;

-- What else a photograph is linked to, besides the object named: the table's display name and the
-- row, for the question before a photograph is deleted.
create function oxa_felles.andre_koblinger(p_mediagruppe_enhets_id numeric, p_tabell_id numeric, p_rad_id numeric)
returns table (tabell_id integer, tabell varchar, rad_id bigint)
language sql stable as $$
  select eo.tabell_id, coalesce(t.display_navn, t.navn, eo.tabell_id::text)::varchar, eo.rad_id
    from oxa_felles.mediagruppe_eksterntobjekt eo
    left join oxa_metadata.skjema__tabell t on t.tabell_id = eo.tabell_id
   where eo.mediagruppe_enhet_id = p_mediagruppe_enhets_id
     and not (eo.tabell_id = p_tabell_id and eo.rad_id = p_rad_id)
   order by 2, 3
$$;

grant select on oxa_felles.v_opptak_media_objekt_fil, oxa_felles.v_opptak_media_fil_drift,
  oxa_felles.v_mediagruppe_person to public;

-- A collection schema names the shared tables of photographs as the clients do (felles__...).
-- Views that are there already are left as they are; the site grants the role its rights.
create function oxa_felles.lag_felles_mediagrupper(p_skjema text, p_rolle text) returns void
language plpgsql as $$
declare
  v record;
begin
  for v in select * from (values
      ('felles__person', 'select * from oxa_felles.person'),
      ('felles__personrolle', 'select * from oxa_felles.personrolle'),
      ('felles__media_objekt', 'select * from oxa_felles.media_objekt'),
      ('felles__media_fil', 'select * from oxa_felles.media_fil'),
      ('felles__opptak', 'select * from oxa_felles.opptak'),
      ('felles__opptak_person', 'select * from oxa_felles.opptak_person'),
      ('felles__objekt_person', 'select * from oxa_felles.objekt_person'),
      ('felles__opptaks_metode', 'select * from oxa_felles.opptaks_metode')) x(navn, sporring)
  loop
    if to_regclass(format('%I.%I', p_skjema, v.navn)) is null then
      execute format('create view %I.%I as %s', p_skjema, v.navn, v.sporring);
    end if;
  end loop;
  if to_regclass(format('%I.felles__mediagruppe_enhet', p_skjema)) is null then
    perform oxa_felles.lag_felles_mediagruppe_enhet(p_skjema, p_rolle);
  end if;
  execute format('grant select on %I.felles__person, %I.felles__personrolle, %I.felles__media_objekt, '
                 '%I.felles__media_fil, %I.felles__opptak, %I.felles__opptaks_metode to %I',
                 p_skjema, p_skjema, p_skjema, p_skjema, p_skjema, p_skjema, p_rolle);
  execute format('grant select, insert, update, delete on %I.felles__opptak_person, %I.felles__objekt_person, '
                 '%I.felles__media_objekt, %I.felles__opptak to %I',
                 p_skjema, p_skjema, p_skjema, p_skjema, p_rolle);
end $$;
revoke execute on function oxa_felles.lag_felles_mediagrupper(text, text) from public;

-- An attribute of the element as plain text (xpath answers it as XML text, with its entities);
-- null when it is missing or empty.
create function media_server.attributt(p_element xml, p_navn text) returns text
language sql immutable as $$
  select nullif(replace(replace(replace(replace(replace(
           (xpath(format('string(/*/@%s)', p_navn), p_element))[1]::text,
           '&lt;', '<'), '&gt;', '>'), '&quot;', '"'), '&apos;', ''''), '&amp;', '&'), '')
$$;

-- The versions an uploaded picture's process string describes (one IMAGE element each, an analog
-- original holding the digital picture made from it): a media object of the photograph for each,
-- with its recording (date, camera or scanner, its settings, software, the person in a role) and,
-- for an analog original, its analog data. Answers the version the picture itself is: the element
-- marked default, else the digital one; null for a process string without elements. A value the
-- registers do not know (a person, a base material) is left out rather than refused: the picture
-- is what the upload is for.
create function media_server.lag_versjoner(p_enhet integer, p_prosess text) returns integer
language plpgsql volatile as $$
declare
  v_e        xml;
  v_type     text;
  v_analog   boolean;
  v_objekt   integer;
  v_opptak   integer;
  v_person   integer;
  v_valgt    integer;
  v_digital  integer;
  a          record;
begin
  if nullif(btrim(coalesce(p_prosess, '')), '') is null then
    return null;
  end if;
  foreach v_e in array xpath('//*[translate(local-name(), ''image'', ''IMAGE'') = ''IMAGE'']',
                             xmlparse(content p_prosess)) loop
    select media_server.attributt(v_e, 'type') as type,
           media_server.attributt(v_e, 'default') as standard,
           media_server.attributt(v_e, 'dato') as dato,
           media_server.attributt(v_e, 'hardware') as hardware,
           media_server.attributt(v_e, 'settings') as settings,
           media_server.attributt(v_e, 'software') as software,
           media_server.attributt(v_e, 'filmopplysninger') as filmopplysninger,
           media_server.attributt(v_e, 'samling') as samling,
           media_server.attributt(v_e, 'format') as format,
           media_server.attributt(v_e, 'person_id') as person_id,
           media_server.attributt(v_e, 'rolle_id') as rolle_id,
           media_server.attributt(v_e, 'fargebilde') as fargebilde,
           media_server.attributt(v_e, 'positiv') as positiv,
           media_server.attributt(v_e, 'reflekskopi') as reflekskopi,
           media_server.attributt(v_e, 'basemateriale') as basemateriale
      into a;
    v_type := lower(coalesce(a.type, ''));
    v_analog := v_type like 'analog%';
    -- The kinds of version and recording by the element's type, where the registers have them.
    insert into oxa_felles.media_objekt (mediagruppe_enhets_id, media_objekt_type, format, id_i_samling)
    values (p_enhet,
            (select t.id from oxa_felles.media_objekt_type t
              where t.id = case when v_analog then 1 when v_type = 'digital_kopi' then 2 else 3 end),
            a.format, a.samling)
    returning media_objekt_id into v_objekt;
    insert into oxa_felles.opptak (opptaksmaal_id, opptaksmetode_id, opptaksdato, opptaksenhet, enhetsinnstillinger,
                                   programvare)
    values (v_objekt,
            (select m.opptaksmetode_id from oxa_felles.opptaks_metode m
              where m.opptaksmetode_id = case when v_analog then 1 when v_type = 'digital_kopi' then 2 else 3 end),
            case when a.dato ~ '^\d{4}-\d{2}-\d{2}$' then a.dato::date end,
            a.hardware, a.settings, case when v_analog then null else a.software end)
    returning opptaks_id into v_opptak;
    v_person := case when a.person_id ~ '^\d{1,9}$' then a.person_id::integer end;
    if exists (select 1 from oxa_felles.person p where p.person_id = v_person) then
      insert into oxa_felles.opptak_person (opptaks_id, person_id, personrolle_id)
      values (v_opptak, v_person,
              (select r.personrolle_id from oxa_felles.personrolle r
                where a.rolle_id ~ '^\d{1,9}$' and r.personrolle_id = a.rolle_id::integer));
    end if;
    if v_analog then
      insert into oxa_felles.analog_foto (analog_foto_id, farge, positiv, reflekskopi, filmformat, basemateriale,
                                          lab_opplysninger)
      values (v_objekt, nullif(a.fargebilde, '') , nullif(a.positiv, ''), nullif(a.reflekskopi, ''), a.format,
              (select b.navn from oxa_felles.basemateriale b where b.navn = a.basemateriale), a.filmopplysninger);
    else
      v_digital := coalesce(v_digital, v_objekt);
    end if;
    if a.standard = '1' then
      v_valgt := v_objekt;
    end if;
  end loop;
  return coalesce(v_valgt, v_digital, v_objekt);
end $$;
grant execute on function media_server.lag_versjoner(integer, text) to public;
