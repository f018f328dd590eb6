-- Tree views of the demo: photographers with their cards by decade, artists with their works
-- and pupils, the archive by creator, series and document, the places by county and
-- municipality, and the photo cards in blocks of ten thousand numbers with their subject words.
--
-- The client puts the ids in place of [%ParentID%] and [%ID%] as quoted values, which the server
-- types by where they stand: the placeholders stand where a value may, never inside quotes.
set role oxa_eigar;

-- Photo cards by photographer and decade.
create index fotokort_fotograf_aar on foto.fotokort (fotograf_id, aar);

insert into oxa_metadata.tre__nodetype (nodetype_id, navn, tabell_id, display_navn, bilde_navn) values
  (1, 'FOTO_ROT', null, 'Fotosamlinga', 'Mappe'),
  (2, 'FOTOGRAF', 101, 'Fotograf', 'Fotograf'),
  (3, 'TIAAR', null, 'Tiår', 'Mappe'),
  (4, 'FOTOKORT', 105, 'Fotokort', 'Fotokort'),
  (10, 'KUNST_ROT', null, 'Kunstsamlinga', 'Mappe'),
  (11, 'KUNSTNAR', 201, 'Kunstnar', 'Kunstnar'),
  (12, 'KUNSTVERK', 204, 'Kunstverk', 'Kunstverk'),
  (13, 'UKJEND_KUNSTNAR', null, 'Ukjend kunstnar', 'Mappe'),
  (20, 'ARKIV_ROT', null, 'Arkivet', 'Mappe'),
  (21, 'ARKIVSKAPAR', 301, 'Arkivskapar', 'Arkivskapar'),
  (22, 'SERIE', 302, 'Serie', 'Serie'),
  (23, 'DOKUMENT', 305, 'Dokument', 'Dokument'),
  (30, 'STAD_ROT', null, 'Stader', 'Mappe'),
  (31, 'FYLKE', null, 'Fylke', 'Mappe'),
  (32, 'KOMMUNE', null, 'Kommune', 'Mappe'),
  (33, 'STAD', 102, 'Stad', 'Stad'),
  (40, 'FOTOKORT_REGISTER', null, 'Fotokort etter nummer', 'Mappe'),
  (41, 'FOTOKORT_BOLK', null, 'Nummerbolk', 'Mappe'),
  (42, 'FOTOKORT_I_BOLK', 105, 'Fotokort', 'Fotokort'),
  (43, 'EMNEORD', 104, 'Emneord', 'Emneord');

insert into oxa_metadata.tre__barn_for_nodetype
  (forelder_nodetype_id, barn_nodetype_id, sorteringsnr, barn_query, har_barn_query) values
  (1, 2, 1,
   'select f.fotograf_id node_id, f.etternavn || coalesce('', '' || f.fornavn, '''') node_caption, f.fodd_aar, f.dod_aar '
   'from foto.fotograf f where exists (select 1 from foto.fotokort k where k.fotograf_id = f.fotograf_id)'
   '[%% and f.fotograf_id = [%ID%]%%] order by f.etternavn, f.fornavn',
   'select 1 from foto.fotograf limit 1'),
  -- A decade's id carries its photographer: <fotograf_id>:<first year>.
  (2, 3, 1,
   'select k.fotograf_id || '':'' || (k.aar / 10) * 10 node_id, (k.aar / 10) * 10 || ''-åra'' node_caption, count(*) antall '
   'from foto.fotokort k where k.fotograf_id = [%ParentID%] and k.aar is not null'
   '[%% and (k.aar / 10) * 10 = split_part([%ID%], '':'', 2)::integer%%] '
   'group by k.fotograf_id, (k.aar / 10) * 10 order by 2',
   'select 1 from foto.fotokort where fotograf_id = [%ParentID%] and aar is not null limit 1'),
  (3, 4, 1,
   'select k.fotokort_id node_id, k.registreringsnr || '' '' || k.tittel node_caption, k.aar, k.kontrollert '
   'from foto.fotokort k where k.fotograf_id = split_part([%ParentID%], '':'', 1)::integer '
   'and k.aar between split_part([%ParentID%], '':'', 2)::integer and split_part([%ParentID%], '':'', 2)::integer + 9'
   '[%% and k.fotokort_id = [%ID%]%%] order by k.aar, k.fotokort_id limit 300',
   'select 1 from foto.fotokort k where k.fotograf_id = split_part([%ParentID%], '':'', 1)::integer '
   'and k.aar between split_part([%ParentID%], '':'', 2)::integer and split_part([%ParentID%], '':'', 2)::integer + 9 limit 1'),
  -- Artists without a teacher at the top, pupils under their teachers, works under their
  -- artists; the works nobody knows the artist of in a folder of their own (a static node: the
  -- relation to it has no query).
  (10, 11, 1,
   'select k.kunstnar_id node_id, k.namn node_caption, k.fodd_aar, k.dod_aar from kunst.kunstnar k '
   'where k.laerar_id is null[%% and k.kunstnar_id = [%ID%]%%] order by k.namn',
   'select 1 from kunst.kunstnar where laerar_id is null limit 1'),
  (10, 13, 2, null, null),
  (11, 12, 1,
   'select v.verk_id node_id, v.tittel || coalesce('' ('' || v.datering || '')'', '''') node_caption, v.inventarnr '
   'from kunst.verk v where v.kunstnar_id = [%ParentID%][%% and v.verk_id = [%ID%]%%] order by v.aar, v.tittel',
   'select 1 from kunst.verk where kunstnar_id = [%ParentID%] limit 1'),
  (11, 11, 2,
   'select k.kunstnar_id node_id, k.namn node_caption, k.fodd_aar, k.dod_aar from kunst.kunstnar k '
   'where k.laerar_id = [%ParentID%][%% and k.kunstnar_id = [%ID%]%%] order by k.namn',
   'select 1 from kunst.kunstnar where laerar_id = [%ParentID%] limit 1'),
  (13, 12, 1,
   'select v.verk_id node_id, v.tittel || coalesce('' ('' || v.datering || '')'', '''') node_caption, v.inventarnr '
   'from kunst.verk v where v.kunstnar_id is null[%% and v.verk_id = [%ID%]%%] order by v.aar, v.tittel',
   'select 1 from kunst.verk where kunstnar_id is null limit 1'),
  (20, 21, 1,
   'select a.arkivskapar_id node_id, a.namn node_caption, a.skapartype from arkiv.arkivskapar a'
   '[%% where a.arkivskapar_id = [%ID%]%%] order by a.namn',
   'select 1 from arkiv.arkivskapar limit 1'),
  (21, 22, 1,
   'select s.serie_id node_id, s.signatur || '' '' || s.tittel node_caption from arkiv.serie s '
   'where s.arkivskapar_id = [%ParentID%][%% and s.serie_id = [%ID%]%%] order by s.signatur',
   'select 1 from arkiv.serie where arkivskapar_id = [%ParentID%] limit 1'),
  (22, 23, 1,
   'select d.dokument_id node_id, d.tittel node_caption, to_char(d.dato, ''DD.MM.YYYY'') dato '
   'from arkiv.dokument d where d.serie_id = [%ParentID%][%% and d.dokument_id = [%ID%]%%] order by d.dato, d.dokument_id',
   'select 1 from arkiv.dokument where serie_id = [%ParentID%] limit 1'),
  -- Counties and municipalities are names: their ids are texts.
  (30, 31, 1,
   'select distinct s.fylke node_id, s.fylke node_caption from foto.sted s where s.fylke is not null'
   '[%% and s.fylke = [%ID%]%%] order by 1',
   'select 1 from foto.sted where fylke is not null limit 1'),
  (31, 32, 1,
   'select distinct s.kommune node_id, s.kommune node_caption from foto.sted s where s.fylke = [%ParentID%]'
   '[%% and s.kommune = [%ID%]%%] order by 1',
   'select 1 from foto.sted where fylke = [%ParentID%] and kommune is not null limit 1'),
  (32, 33, 1,
   'select s.sted_id node_id, s.stadnamn node_caption, s.fylke from foto.sted s where s.kommune = [%ParentID%]'
   '[%% and s.sted_id = [%ID%]%%] order by s.stadnamn',
   'select 1 from foto.sted where kommune = [%ParentID%] limit 1'),
  -- A block's id is its first card number; each block holds ten thousand cards.
  (40, 41, 1,
   'select b * 10000 + 1 node_id, ''FK-'' || lpad((b * 10000 + 1)::text, 7, ''0'') || '' – FK-'' '
   '|| lpad(((b + 1) * 10000)::text, 7, ''0'') node_caption '
   'from generate_series(0, (select (max(fotokort_id) - 1) / 10000 from foto.fotokort)) b'
   '[%% where b * 10000 + 1 = [%ID%]%%] order by 1',
   'select 1 from foto.fotokort limit 1'),
  (41, 42, 1,
   'select k.fotokort_id node_id, k.registreringsnr || '' '' || k.tittel node_caption, k.aar '
   'from foto.fotokort k where k.fotokort_id between [%ParentID%] and [%ParentID%] + 9999'
   '[%% and k.fotokort_id = [%ID%]%%] order by k.fotokort_id',
   'select 1 from foto.fotokort where fotokort_id between [%ParentID%] and [%ParentID%] + 9999 limit 1'),
  (42, 43, 1,
   'select e.emneord_id node_id, e.emneord node_caption from foto.fotokort_emneord fe '
   'join foto.emneord e on e.emneord_id = fe.emneord_id where fe.fotokort_id = [%ParentID%]'
   '[%% and e.emneord_id = [%ID%]%%] order by e.emneord',
   'select 1 from foto.fotokort_emneord where fotokort_id = [%ParentID%] limit 1');
