-- Saved lists of the demo users: their catalogues, lists of all three kinds, shortcuts of the
-- standard navigator, and a report kept in a catalogue.
set role oxa_eigar;

insert into lister.lister__brukarar (usr, namn) values
  ('REGISTRATOR', 'Rita Registrator'),
  ('ADMINISTRATOR', 'Arne Administrator');

insert into lister.lister__grupper (gruppe_id, gruppe) values
  (1, 'Fotogruppa'), (2, 'Kunstgruppa'), (3, 'Alle tilsette');

insert into lister.lister__brukar_gruppe (usr, gruppe_id) values
  ('REGISTRATOR', 1), ('REGISTRATOR', 3),
  ('ADMINISTRATOR', 1), ('ADMINISTRATOR', 2), ('ADMINISTRATOR', 3);

insert into lister.lister__katalog (katalog_id, namn, forelder_id, usr, gruppe_id, modus, ekspandert, katalogtype) values
  (10, 'Registrator', 0, 'REGISTRATOR', 3, 1, 'Y', null),
  (11, 'Arbeidslister', 10, 'REGISTRATOR', 1, 1, 'Y', null),
  (12, 'Navigator', 10, 'REGISTRATOR', null, 1, 'N', 'NAVIGATOR'),
  (13, 'Sist brukt', 12, 'REGISTRATOR', null, 1, 'N', 'SIST_AKSESSERT'),
  (20, 'Administrator', 0, 'ADMINISTRATOR', 3, 1, 'Y', null),
  (21, 'Navigator', 20, 'ADMINISTRATOR', null, 1, 'N', 'NAVIGATOR'),
  (22, 'Arkivarbeid', 20, 'ADMINISTRATOR', 3, 2, 'N', null),
  (30, 'Felles', 0, 'ADMINISTRATOR', 3, 4, 'Y', null),
  (31, 'Standardnavigator', 30, 'ADMINISTRATOR', 3, 4, 'N', 'STANDARDNAVIGATOR'),
  (32, 'Delte lister', 30, 'ADMINISTRATOR', 3, 3, 'Y', null);

insert into lister.lister__liste
  (liste_id, katalog_id, namn, usr, gruppe_id, modus, tabell_id, sporring, kommentar) values
  (10, 11, 'Glasnegativ til kontroll', 'REGISTRATOR', 1, 1, 105, null, 'Plukka ut for gjennomgang'),
  (11, 11, 'Ukontrollerte kort frå Vossevangen', 'REGISTRATOR', 1, 1, 105,
   'select fotokort_id from foto.fotokort where sted_id = 2 and kontrollert = ''0'' order by fotokort_id', null),
  (12, 11, 'Fotokort frå 1890-åra', 'REGISTRATOR', 1, 1, 105,
'<Query>
   <Node ID="1" TableID="105">
   </Node>
   <Constraints>
      <Constraint Type="Range">
         <Value>1890..1899</Value>
         <FieldRef NodeID="1" FieldID="10508"/>
      </Constraint>
   </Constraints>
</Query>', 'Lagra søk: alle kort frå 1890 til 1899'),
  (13, 11, 'Kort av fotografar som heiter noko på Hans', 'REGISTRATOR', 1, 1, 105,
'<Query>
   <Node ID="1" TableID="105">
      <Node ID="2" TableID="101">
      </Node>
   </Node>
   <Constraints>
      <Constraint Type="String">
         <Value>Hans%</Value>
         <FieldRef NodeID="2" FieldID="10102"/>
      </Constraint>
   </Constraints>
</Query>', null),
  (14, 11, 'Våpen til utstillinga', 'REGISTRATOR', 1, 1, 12, null, 'Sverd, øks og spydspiss'),
  (20, 22, 'Brev til og frå Lunde handelsstad', 'ADMINISTRATOR', 3, 2, 305, null, null),
  (30, 32, 'Utstillingsemne', 'ADMINISTRATOR', 3, 3, null, null, 'Kunstverk og fotokort til neste utstilling'),
  (31, 32, 'Kunstverk i Sal 1', 'ADMINISTRATOR', 3, 3, 204,
   'select verk_id from kunst.verk where plassering_id = 3', null),
  (32, 32, 'Ting med eigar', 'ADMINISTRATOR', 3, 3, 12,
   'select ting_id from eks.ting where eier_id is not null', null);

insert into lister.lister__listedata (liste_id, tabell_id, objekt_id)
select 10, 105, i from generate_series(7, 700, 7) i where i % 11 <> 0
union all
select 14, 12, t from unnest(array[1, 2, 15]) t
union all
select 20, 305, d.dokument_id from arkiv.dokument d join arkiv.serie s using (serie_id) where s.arkivskapar_id = 1
union all
select 30, 204, v from generate_series(1, 12) v
union all
select 30, 105, k from generate_series(100, 130) k;

-- Shortcuts every user's navigator gets.
insert into lister.lister__liste
  (liste_id, katalog_id, namn, usr, gruppe_id, modus, tabell_id, snarvegtype, snarveg_til_liste_id, snarveg_til_katalog_id) values
  (40, 31, 'Søk i fotokort', 'ADMINISTRATOR', 3, 4, 105, 'SOKJESKJEMA', null, null),
  (41, 31, 'Søk i kunstverk', 'ADMINISTRATOR', 3, 4, 204, 'SOKJESKJEMA', null, null),
  (42, 31, 'Delte lister', 'ADMINISTRATOR', 3, 4, null, 'KATALOG', null, 32),
  (43, 31, 'Utstillingsemne', 'ADMINISTRATOR', 3, 4, null, 'LISTE', 30, null);

insert into lister.rapporter__rapport (item_id, folder_id, item_name, skjema_navn, tabell_navn, usr, modus, gruppe_id) values
  (1, 32, 'Objektliste over fotokort', 'FOTO', 'FOTOKORT', 'ADMINISTRATOR', 4, 3),
  (2, 32, 'Katalog over kunstverk', 'KUNST', 'VERK', 'ADMINISTRATOR', 4, 3);
