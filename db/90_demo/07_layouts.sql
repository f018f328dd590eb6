-- Stored result layouts, search set-ups and initial set-ups of the demo tables, in the XML the
-- client writes. Node IDs only tie a document's fields to its own Node elements; the nodes are
-- found again by their table ids below the root.
set role oxa_eigar;

insert into oxa_metadata.skjema__felt_oppsett (felt_oppsett_id, navn, tabell_id, vis_alle, sortering, felt_oppsett_innhold) values
(1, 'Standard', 105, '1', '.PK.',
'<Layout>
   <Node ID="1" TableID="105">
      <Node ID="2" TableID="101">
      </Node>
      <Node ID="3" TableID="102">
      </Node>
   </Node>
   <Fields>
      <Field ID="10502" Node="1" DisplayOrder="1"/>
      <Field ID="10503" Node="1" DisplayOrder="2"/>
      <Field ID="10102" Node="2" DisplayOrder="3"/>
      <Field ID="10202" Node="3" DisplayOrder="4"/>
      <Field ID="10508" Node="1" DisplayOrder="5"/>
      <Field ID="10513" Node="1" DisplayOrder="6"/>
   </Fields>
</Layout>'),
(2, 'Kort', 105, '0', '.NONE.',
'<Layout>
   <Node ID="1" TableID="105">
   </Node>
   <Fields>
      <Field ID="10502" Node="1" DisplayOrder="1"/>
      <Field ID="10503" Node="1" DisplayOrder="2"/>
   </Fields>
</Layout>'),
(3, 'Med motiv og teknikk', 105, '1', 'Tittel',
'<Layout>
   <Node ID="1" TableID="105">
      <Node ID="2" TableID="101">
      </Node>
      <Node ID="4" TableID="103">
      </Node>
   </Node>
   <Fields>
      <Field ID="10502" Node="1" DisplayOrder="1"/>
      <Field ID="10503" Node="1" DisplayOrder="2"/>
      <Field ID="10504" Node="1" DisplayOrder="3"/>
      <Field ID="10102" Node="2" DisplayOrder="4"/>
      <Field ID="10103" Node="2" DisplayOrder="5"/>
      <Field ID="10302" Node="4" DisplayOrder="6"/>
      <Field ID="10509" Node="1" DisplayOrder="7"/>
   </Fields>
</Layout>'),
(10, 'Standard', 12, '1', '.PK.',
'<Layout>
   <Node ID="1" TableID="12">
      <Node ID="2" TableID="40">
      </Node>
   </Node>
   <Fields>
      <Field ID="102" Node="1" DisplayOrder="1"/>
      <Field ID="401" Node="2" DisplayOrder="2"/>
      <Field ID="105" Node="1" DisplayOrder="3"/>
      <Field ID="108" Node="1" DisplayOrder="4"/>
   </Fields>
</Layout>'),
(11, 'Med bilete', 12, '0', '.PK.',
'<Layout>
   <Node ID="1" TableID="12">
   </Node>
   <Fields>
      <Field ID="102" Node="1" DisplayOrder="1"/>
      <Field ID="103" Node="1" DisplayOrder="2"/>
   </Fields>
</Layout>'),
(12, 'Standard', 40, '1', 'Etternamn',
'<Layout>
   <Node ID="1" TableID="40">
   </Node>
   <Fields>
      <Field ID="401" Node="1" DisplayOrder="1"/>
      <Field ID="402" Node="1" DisplayOrder="2"/>
   </Fields>
</Layout>'),
(20, 'Standard', 101, '1', 'Etternamn',
'<Layout>
   <Node ID="1" TableID="101">
   </Node>
   <Fields>
      <Field ID="10102" Node="1" DisplayOrder="1"/>
      <Field ID="10103" Node="1" DisplayOrder="2"/>
      <Field ID="10104" Node="1" DisplayOrder="3"/>
      <Field ID="10105" Node="1" DisplayOrder="4"/>
      <Field ID="10106" Node="1" DisplayOrder="5"/>
   </Fields>
</Layout>'),
(21, 'Standard', 102, '1', 'Stadnamn',
'<Layout>
   <Node ID="1" TableID="102">
   </Node>
   <Fields>
      <Field ID="10202" Node="1" DisplayOrder="1"/>
      <Field ID="10203" Node="1" DisplayOrder="2"/>
      <Field ID="10204" Node="1" DisplayOrder="3"/>
   </Fields>
</Layout>'),
(30, 'Standard', 204, '1', '.PK.',
'<Layout>
   <Node ID="1" TableID="204">
      <Node ID="2" TableID="201">
      </Node>
      <Node ID="3" TableID="202">
      </Node>
      <Node ID="4" TableID="203">
      </Node>
   </Node>
   <Fields>
      <Field ID="20402" Node="1" DisplayOrder="1"/>
      <Field ID="20403" Node="1" DisplayOrder="2"/>
      <Field ID="20102" Node="2" DisplayOrder="3"/>
      <Field ID="20405" Node="1" DisplayOrder="4"/>
      <Field ID="20202" Node="3" DisplayOrder="5"/>
      <Field ID="20302" Node="4" DisplayOrder="6"/>
   </Fields>
</Layout>'),
(31, 'Standard', 201, '1', 'Namn',
'<Layout>
   <Node ID="1" TableID="201">
   </Node>
   <Fields>
      <Field ID="20102" Node="1" DisplayOrder="1"/>
      <Field ID="20103" Node="1" DisplayOrder="2"/>
      <Field ID="20104" Node="1" DisplayOrder="3"/>
      <Field ID="20105" Node="1" DisplayOrder="4"/>
   </Fields>
</Layout>'),
(32, 'Standard', 205, '1', '.PK.',
'<Layout>
   <Node ID="1" TableID="205">
   </Node>
   <Fields>
      <Field ID="20502" Node="1" DisplayOrder="1"/>
      <Field ID="20503" Node="1" DisplayOrder="2"/>
      <Field ID="20504" Node="1" DisplayOrder="3"/>
   </Fields>
</Layout>'),
(40, 'Standard', 305, '1', '.PK.',
'<Layout>
   <Node ID="1" TableID="305">
      <Node ID="2" TableID="302">
         <Node ID="3" TableID="301">
         </Node>
      </Node>
      <Node ID="4" TableID="304">
      </Node>
   </Node>
   <Fields>
      <Field ID="30504" Node="1" DisplayOrder="1"/>
      <Field ID="30505" Node="1" DisplayOrder="2"/>
      <Field ID="30102" Node="3" DisplayOrder="3"/>
      <Field ID="30204" Node="2" DisplayOrder="4"/>
      <Field ID="30402" Node="4" DisplayOrder="5"/>
      <Field ID="30508" Node="1" DisplayOrder="6"/>
   </Fields>
</Layout>'),
(41, 'Standard', 302, '1', '.PK.',
'<Layout>
   <Node ID="1" TableID="302">
      <Node ID="2" TableID="301">
      </Node>
   </Node>
   <Fields>
      <Field ID="30102" Node="2" DisplayOrder="1"/>
      <Field ID="30203" Node="1" DisplayOrder="2"/>
      <Field ID="30204" Node="1" DisplayOrder="3"/>
   </Fields>
</Layout>'),
(42, 'Standard', 301, '1', 'Namn',
'<Layout>
   <Node ID="1" TableID="301">
   </Node>
   <Fields>
      <Field ID="30102" Node="1" DisplayOrder="1"/>
      <Field ID="30103" Node="1" DisplayOrder="2"/>
   </Fields>
</Layout>');

insert into oxa_metadata.skjema__soeke_oppsett (soeke_oppsett_id, type_id, navn, beskrivelse, soeke_oppsett_innhold) values
(1, 105, 'Fotokort', 'Dei vanlegaste felta, med fotograf og stad',
'<SearchTreeLayout>
   <DataModel>
      <Node ID="1" TableID="105">
         <Node ID="2" TableID="101">
         </Node>
         <Node ID="3" TableID="102">
         </Node>
      </Node>
   </DataModel>
   <CustomSearchLayout>
      <Group>
         <Field ID="10502" NodeID="1"/>
         <Field ID="10503" NodeID="1"/>
         <Field ID="10504" NodeID="1"/>
         <Field ID="10508" NodeID="1"/>
         <Field ID="10507" NodeID="1"/>
         <Group Title="Fotograf">
            <Field ID="10102" NodeID="2"/>
            <Field ID="10103" NodeID="2"/>
         </Group>
         <Group Title="Stad">
            <Field ID="10202" NodeID="3"/>
            <Field ID="10203" NodeID="3"/>
            <Field ID="10204" NodeID="3"/>
         </Group>
      </Group>
   </CustomSearchLayout>
</SearchTreeLayout>'),
(2, 105, 'Ukontrollerte', 'Kort som ikkje er kontrollerte enno',
'<SearchTreeLayout>
   <DataModel>
      <Node ID="1" TableID="105">
      </Node>
   </DataModel>
   <CustomSearchLayout>
      <Group>
         <Field ID="10513" NodeID="1">0</Field>
         <Field ID="10503" NodeID="1"/>
         <Field ID="10514" NodeID="1"/>
      </Group>
   </CustomSearchLayout>
</SearchTreeLayout>'),
(10, 12, 'Ting og eigar', null,
'<SearchTreeLayout>
   <DataModel>
      <Node ID="1" TableID="12">
         <Node ID="2" TableID="40">
         </Node>
      </Node>
   </DataModel>
   <CustomSearchLayout>
      <Group>
         <Field ID="100" NodeID="1"/>
         <Field ID="102" NodeID="1" Title="Tittel">Sverd</Field>
         <Group Title="Eigar">
            <Field ID="401" NodeID="2"/>
         </Group>
      </Group>
   </CustomSearchLayout>
</SearchTreeLayout>'),
(30, 204, 'Kunstverk', null,
'<SearchTreeLayout>
   <DataModel>
      <Node ID="1" TableID="204">
         <Node ID="2" TableID="201">
         </Node>
      </Node>
   </DataModel>
   <CustomSearchLayout>
      <Group>
         <Field ID="20402" NodeID="1"/>
         <Field ID="20403" NodeID="1"/>
         <Field ID="20406" NodeID="1"/>
         <Field ID="20407" NodeID="1"/>
         <Field ID="20412" NodeID="1"/>
         <Group Title="Kunstnar">
            <Field ID="20102" NodeID="2"/>
            <Field ID="20105" NodeID="2"/>
         </Group>
      </Group>
   </CustomSearchLayout>
</SearchTreeLayout>'),
(40, 305, 'Dokument', null,
'<SearchTreeLayout>
   <DataModel>
      <Node ID="1" TableID="305">
         <Node ID="2" TableID="302">
            <Node ID="3" TableID="301">
            </Node>
         </Node>
      </Node>
   </DataModel>
   <CustomSearchLayout>
      <Group>
         <Field ID="30504" NodeID="1"/>
         <Field ID="30505" NodeID="1"/>
         <Field ID="30503" NodeID="1"/>
         <Field ID="30509" NodeID="1"/>
         <Group Title="Arkiv">
            <Field ID="30102" NodeID="3"/>
            <Field ID="30204" NodeID="2"/>
         </Group>
      </Group>
   </CustomSearchLayout>
</SearchTreeLayout>');

-- New photo cards can start from these.
insert into oxa_metadata.skjema__init_oppsett (init_oppsett_id, tabell_id, navn, beskrivelse, init_oppsett_innhold) values
(1, 105, 'Glasnegativ frå Voss', 'Glasnegativ av Kristine Olsen, teke på Vossevangen',
'<SearchTreeLayout>
   <DataModel>
      <Node ID="1" TableID="105">
      </Node>
   </DataModel>
   <CustomSearchLayout>
      <Group>
         <Field ID="10505" NodeID="1">2</Field>
         <Field ID="10506" NodeID="1">2</Field>
         <Field ID="10507" NodeID="1">1</Field>
      </Group>
   </CustomSearchLayout>
</SearchTreeLayout>'),
(2, 105, 'Papirkopi 13 x 18', null,
'<SearchTreeLayout>
   <DataModel>
      <Node ID="1" TableID="105">
      </Node>
   </DataModel>
   <CustomSearchLayout>
      <Group>
         <Field ID="10507" NodeID="1">5</Field>
         <Field ID="10511" NodeID="1">13</Field>
         <Field ID="10512" NodeID="1">18</Field>
      </Group>
   </CustomSearchLayout>
</SearchTreeLayout>');

update oxa_metadata.skjema__tabell t
   set default_felt_oppsett_id = d.felt, default_soeke_oppsett_id = d.soek
  from (values (105, 1, 1), (12, 10, 10), (40, 12, null), (101, 20, null), (102, 21, null),
               (204, 30, 30), (201, 31, null), (205, 32, null), (305, 40, 40), (302, 41, null),
               (301, 42, null)) as d(tabell_id, felt, soek)
 where t.tabell_id = d.tabell_id;
