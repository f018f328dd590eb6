-- The photo sheets of a photo archive (schema oxa_fotoark): a sheet with its title, film number,
-- registration and proof-reading, subject and dating, the objects shown on the photo, its places
-- and free typed values; and the photo package of the schema (fotoark_pakke), which removes a
-- sheet and writes its HTML report. The schema names its photo package through
-- get_photo_package_name, so that the viewer of the sheets finds it whatever the site calls it.
set role oxa_eigar;

create schema oxa_fotoark;

create sequence oxa_fotoark.bruker_seq start 100;
create table oxa_fotoark.bruker (
  bruker_id integer primary key default nextval('oxa_fotoark.bruker_seq'),
  navn      varchar(100) not null,
  -- the logon the user works under, upper case
  oracle_id varchar(128) unique
);

create sequence oxa_fotoark.samling_seq start 100;
create table oxa_fotoark.samling (
  samling_id integer primary key default nextval('oxa_fotoark.samling_seq'),
  navn       varchar(100) not null
);

create sequence oxa_fotoark.gjenstand_id_seq start 1000;
create table oxa_fotoark.gjenstand (
  gjenstand_id integer primary key default nextval('oxa_fotoark.gjenstand_id_seq'),
  museumsnr    varchar(50),
  unr          varchar(20),
  gjenstand    varchar(200),
  aksesjonsnr  varchar(50),
  samling_id   integer references oxa_fotoark.samling
);
create index gjenstand_museumsnr on oxa_fotoark.gjenstand (upper(museumsnr) text_pattern_ops);

create sequence oxa_fotoark.sted_id_seq start 1000;
create table oxa_fotoark.sted (
  sted_id     integer primary key default nextval('oxa_fotoark.sted_id_seq'),
  nasjon      varchar(60),
  fylke       varchar(60),
  kommune     varchar(60),
  lokalitet   varchar(200),
  adresse     varchar(200),
  omraade     varchar(100),
  gaardsnavn  varchar(100),
  prestegjeld varchar(100),
  gnr         varchar(20),
  bnr         varchar(20)
);

create table oxa_fotoark.verditype (
  verditype_id     integer primary key,
  navn             varchar(50) not null,
  beskrivelse_kort varchar(200)
);

create sequence oxa_fotoark.fotoark_seq start 1;
create table oxa_fotoark.fotoark (
  fotoark_id            integer primary key default nextval('oxa_fotoark.fotoark_seq'),
  tittel                varchar(250),
  filmnr                varchar(50),
  filnavn               varchar(250),
  kan_webpubliseres     varchar(1) default '0' check (kan_webpubliseres in ('0', '1')),
  registrert            varchar(1) default '0' check (registrert in ('0', '1')),
  registrert_av         integer references oxa_fotoark.bruker,
  registrert_dato       date,
  korr1_lest            varchar(1) default '0' check (korr1_lest in ('0', '1')),
  korr1_av              integer references oxa_fotoark.bruker,
  korr1_dato            date,
  motivbeskrivelse      varchar(4000),
  utfyllende_info       varchar(4000),
  datering_dato         varchar(50),
  datering_periode      varchar(100),
  datering_komm         varchar(1000),
  datering_fra          date,
  datering_til          date,
  rute                  varchar(50),
  bilag                 varchar(50),
  retning_sett_fra      varchar(100),
  retning_sett_mot      varchar(100),
  mediagruppe_enhets_id integer
);

create table oxa_fotoark.gjenstand_paa_foto (
  fotoark_id   integer not null references oxa_fotoark.fotoark on delete cascade,
  gjenstand_id integer not null references oxa_fotoark.gjenstand,
  primary key (fotoark_id, gjenstand_id)
);
create index gjenstand_paa_foto_gjenstand on oxa_fotoark.gjenstand_paa_foto (gjenstand_id);

create table oxa_fotoark.fotoark_sted (
  fotoark_id integer not null references oxa_fotoark.fotoark on delete cascade,
  sted_id    integer not null references oxa_fotoark.sted,
  primary key (fotoark_id, sted_id)
);
create index fotoark_sted_sted on oxa_fotoark.fotoark_sted (sted_id);

-- The typed values of a sheet; one sheet may hold several values of one type.
create sequence oxa_fotoark.fotokort_verdi_id_seq start 1000;
create table oxa_fotoark.fotokort_verdi (
  fotokort_verdi_id integer primary key default nextval('oxa_fotoark.fotokort_verdi_id_seq'),
  fotokort_id       integer not null references oxa_fotoark.fotoark on delete cascade,
  verditype_id      integer not null references oxa_fotoark.verditype,
  verdi             varchar(250) not null
);
create index fotokort_verdi_kort on oxa_fotoark.fotokort_verdi (fotokort_id);

-- The photograph a sheet was made from: its default photograph among the media-group units linked
-- to it.
create view oxa_fotoark.felles__original_kilde as
select e.tabell_id as tabell_id_beskrivelse, e.rad_id as rad_id_beskrivelse,
       e.mediagruppe_enhet_id as mediagruppe_enhets_id, e.relasjon_id
  from oxa_felles.mediagruppe_eksterntobjekt e
 where e.er_default = '1';

-- The name of the schema's photo package.
create function oxa_fotoark.get_photo_package_name() returns varchar
language sql immutable as $$ select 'FOTOARK_PAKKE'::varchar $$;

-- The package ------------------------------------------------------------------------------------

create schema fotoark_pakke;

-- Text as HTML text.
create function fotoark_pakke.html(p_tekst text) returns text
language sql immutable as $$
  select replace(replace(replace(replace(coalesce(p_tekst, ''), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;')
$$;

-- Removes a sheet with its objects, places and values, and its links to photographs (the
-- photographs stay).
create procedure fotoark_pakke.fjern_arkivkort(v_fotoark_id numeric)
language plpgsql as $$
declare
  v_tabell integer;
begin
  delete from oxa_fotoark.gjenstand_paa_foto where fotoark_id = v_fotoark_id;
  delete from oxa_fotoark.fotoark_sted where fotoark_id = v_fotoark_id;
  delete from oxa_fotoark.fotokort_verdi where fotokort_id = v_fotoark_id;
  delete from oxa_fotoark.fotoark where fotoark_id = v_fotoark_id;
  if not found then
    raise exception 'Fotoarket % finnes ikke', v_fotoark_id using errcode = 'P0002';
  end if;
  select tabell_id into v_tabell from oxa_metadata.skjema__tabell where upper(navn) = 'OXA_FOTOARK.FOTOARK';
  delete from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = v_tabell and rad_id = v_fotoark_id;
end $$;

-- The sheet as an HTML page: its fields, the objects on the photo, the places and the values.
create procedure fotoark_pakke.fotoark_rapp_html(v_fotoark_id numeric, inout v_fotoark_html text)
language plpgsql as $$
declare
  k   record;
  r   record;
  h   text;
  rad text;
begin
  select f.*, ra.navn as registrert_av_navn, ka.navn as korr1_av_navn into k
    from oxa_fotoark.fotoark f
    left join oxa_fotoark.bruker ra on ra.bruker_id = f.registrert_av
    left join oxa_fotoark.bruker ka on ka.bruker_id = f.korr1_av
   where f.fotoark_id = v_fotoark_id;
  if not found then
    raise exception 'Fotoarket % finnes ikke', v_fotoark_id using errcode = 'P0002';
  end if;
  h := '<html><head><meta charset="utf-8"><title>Fotokort ' || k.fotoark_id || '</title></head><body>'
       || '<h1>' || fotoark_pakke.html(coalesce(k.tittel, 'Fotokort ' || k.fotoark_id)) || '</h1><table>';
  for r in select * from (values
      ('Fotokort', k.fotoark_id::text), ('Filmnr', k.filmnr), ('Filnavn', k.filnavn),
      ('Motivbeskrivelse', k.motivbeskrivelse), ('Utfyllende Info', k.utfyllende_info),
      ('Dato', k.datering_dato), ('Periode', k.datering_periode), ('Kommentar', k.datering_komm),
      ('Rute', k.rute), ('Bilag', k.bilag), ('Retning (sett fra)', k.retning_sett_fra),
      ('Retning (sett mot)', k.retning_sett_mot),
      ('Registrert av', k.registrert_av_navn), ('Registeringsdato', to_char(k.registrert_dato, 'YYYY-MM-DD')),
      ('Korrekturlest av', k.korr1_av_navn), ('Korrekturdato', to_char(k.korr1_dato, 'YYYY-MM-DD'))) v(navn, verdi)
    where verdi is not null
  loop
    h := h || '<tr><th align="left">' || fotoark_pakke.html(r.navn) || '</th><td>' || fotoark_pakke.html(r.verdi)
         || '</td></tr>';
  end loop;
  h := h || '</table>';
  rad := '';
  for r in select g.museumsnr, g.unr, g.gjenstand, g.aksesjonsnr, s.navn as samling
             from oxa_fotoark.gjenstand_paa_foto p
             join oxa_fotoark.gjenstand g on g.gjenstand_id = p.gjenstand_id
             left join oxa_fotoark.samling s on s.samling_id = g.samling_id
            where p.fotoark_id = v_fotoark_id order by g.museumsnr, g.unr
  loop
    rad := rad || '<tr><td>' || fotoark_pakke.html(r.museumsnr) || '</td><td>' || fotoark_pakke.html(r.unr)
           || '</td><td>' || fotoark_pakke.html(r.gjenstand) || '</td><td>' || fotoark_pakke.html(r.aksesjonsnr)
           || '</td><td>' || fotoark_pakke.html(r.samling) || '</td></tr>';
  end loop;
  if rad <> '' then
    h := h || '<h2>Gjenstander på foto</h2><table border="1"><tr><th>Museumsnr</th><th>UNr</th><th>Gjenstand</th>'
         || '<th>Aksesjonsnr</th><th>Samling</th></tr>' || rad || '</table>';
  end if;
  rad := '';
  for r in select s.* from oxa_fotoark.fotoark_sted fs join oxa_fotoark.sted s on s.sted_id = fs.sted_id
            where fs.fotoark_id = v_fotoark_id order by s.nasjon, s.fylke, s.kommune, s.lokalitet
  loop
    rad := rad || '<tr><td>' || fotoark_pakke.html(r.nasjon) || '</td><td>' || fotoark_pakke.html(r.fylke)
           || '</td><td>' || fotoark_pakke.html(r.kommune) || '</td><td>' || fotoark_pakke.html(r.gaardsnavn)
           || '</td><td>' || fotoark_pakke.html(r.lokalitet) || '</td></tr>';
  end loop;
  if rad <> '' then
    h := h || '<h2>Steder</h2><table border="1"><tr><th>Nasjon</th><th>Fylke</th><th>Kommune</th>'
         || '<th>Gårdsnavn</th><th>Lokalitet</th></tr>' || rad || '</table>';
  end if;
  rad := '';
  for r in select t.navn, v.verdi from oxa_fotoark.fotokort_verdi v
             join oxa_fotoark.verditype t on t.verditype_id = v.verditype_id
            where v.fotokort_id = v_fotoark_id order by t.navn, v.verdi
  loop
    rad := rad || '<tr><td>' || fotoark_pakke.html(r.navn) || '</td><td>' || fotoark_pakke.html(r.verdi) || '</td></tr>';
  end loop;
  if rad <> '' then
    h := h || '<h2>Diverse</h2><table border="1"><tr><th>Type verdi</th><th>Verdi</th></tr>' || rad || '</table>';
  end if;
  v_fotoark_html := h || '</body></html>';
end $$;

reset role;
