-- What the archive's document and case viewers read besides the archive's own tables: the storage
-- places as the two document viewers list them, a thumbnail for each scanned page, the page list
-- of a document (every stored version of every page, a page without thumbnail included), the
-- documents as the second document viewer's table lists them, and the cases with their events.
set role oxa_eigar;

-- The first viewer lists storage places by their archive name, the second by their inscription.
alter table dokarkiv.oppbevaringssted add column if not exists paaskrift varchar(200);
create view dokarkiv.v_oppbevaringssted as
  select id, navn as arkivsted from dokarkiv.oppbevaringssted;

-- The thumbnail of a page file ("Frimerke"), made when the page is stored; null where none was made.
alter table dokarkiv.dokument_side add column if not exists frimerke bytea;

-- The page list of a document: each stored file of each page (the scan, a display copy, a black
-- and white copy), with its size, format and thumbnail. A page without thumbnail is listed too
-- (contentlength 0), so that the list shows the pages that saving and printing take.
create view dokarkiv.v_dokument_sidekopi as
  select f.mediafil_id, f.mediakort_tabell_id as tabell_id, f.mediakort_id as doknr, s.sidenummer as sidenr,
         compat.getwidth(f.bilde) as billedpunkter_horisontalt, compat.getheight(f.bilde) as billedpunkter_vertikalt,
         compat.getfileformat(f.bilde) as format, s.frimerke as dokumentkopi_frimerke,
         coalesce(length(s.frimerke), 0) as contentlength,
         s.er_fremvisning as er_default,
         coalesce(f.prosess_string, '') ~ 'sort_hvitt="1"' as er_sort_hvitt
    from oxa_felles.media_fil f
    join dokarkiv.v_dokument_side s on s.mediafil_id = f.mediafil_id;

-- The documents as the second document viewer's table shows them in the search window.
create view dokarkiv.v_topark_dokument as
  select d.doknr, d.id_mappe, m.navn as mappe_navn, d.antallsider, d.scanningsdato, d.id_oppbevaringssted
    from dokarkiv.fysisk_dokument d
    left join dokarkiv.mappe m on m.id = d.id_mappe;

-- The cases as the case viewer's table shows them: number and event.
create view dokarkiv.v_sak as
  select s.id, s.id_hendelse, h.beskrivelse as hendelse
    from dokarkiv.sak s
    left join dokarkiv.hendelse h on h.id = s.id_hendelse;

grant select on dokarkiv.v_oppbevaringssted, dokarkiv.v_dokument_sidekopi, dokarkiv.v_topark_dokument,
  dokarkiv.v_sak to public;


reset role;
