-- The photographs of the demo as the media-group frames show them: the photo cards' photographs get
-- their negative numbers, and each two versions, the original negative (an analog photograph with
-- its camera and photographer) and the scan of it (whose media file is the card's picture, with the
-- scanner and its operator). Several things are linked to several photographs, and one photograph to
-- more than one thing, so that a thing's viewer has a list to show and "Slett Foto" has other links
-- to tell about.
reset role;
grant select, insert, update, delete on oxa_felles.media_objekt, oxa_felles.opptak, oxa_felles.opptak_person,
  oxa_felles.objekt_person, oxa_felles.analog_foto to oxa_foto, oxa_kunst, oxa_arkiv, oxa_eks;
grant select, update on oxa_felles.v_upd_mediagruppe_eksterntobj to oxa_foto, oxa_kunst, oxa_arkiv, oxa_eks;
grant usage on sequence oxa_felles.media_objekt_seq, oxa_felles.opptak_seq, oxa_felles.opptak_person_seq,
  oxa_felles.objekt_person_seq to oxa_foto, oxa_kunst, oxa_arkiv, oxa_eks;

select oxa_felles.lag_felles_mediagrupper(s, r)
  from (values ('eks', 'oxa_eks'), ('foto', 'oxa_foto'), ('kunst', 'oxa_kunst'), ('arkiv', 'oxa_arkiv')) v(s, r);

set role oxa_eigar;
insert into oxa_felles.media_objekt_type (id, navn) values
  (1, 'Originalnegativ'), (2, 'Skannet kopi'), (3, 'Digitalt opptak'), (4, 'Retusjert kopi'), (5, 'Papirkopi');
insert into oxa_felles.opptaks_metode (opptaksmetode_id, betegnelse) values
  (1, 'Analogt kamera'), (2, 'Skanning'), (3, 'Digitalt kamera');
insert into oxa_felles.bildeform (navn) values ('Liggende'), ('Stående'), ('Kvadratisk'), ('Panorama');

reset role;
update oxa_felles.mediagruppe_enhet e
   set filmnr_negativnr = k.negativnr, sidenr = 1
  from foto.fotokort k
 where e.mediakort_tabell_id = 105 and k.fotokort_id = e.mediakort_id and e.mediakort_id between 1 and 12;

do $$
declare
  u record;
  v_neg integer;
  v_skann integer;
  v_opptak integer;
begin
  for u in select e.mediagruppe_enhet_id as id, e.mediakort_id as n
             from oxa_felles.mediagruppe_enhet e
            where e.mediakort_tabell_id = 105 and e.mediakort_id between 1 and 12
            order by e.mediakort_id
  loop
    insert into oxa_felles.media_objekt (mediagruppe_enhets_id, media_objekt_type, klausul, tilstand, id_i_samling,
                                         format, original_kilde_ref, tittel)
    values (u.id, 1, case when u.n % 4 = 0 then 'Kan ikke publiseres uten samtykke' end,
            (array['God', 'Ripete', 'Falmet'])[1 + u.n % 3], 'NEG-' || lpad(u.n::text, 4, '0'),
            case when u.n % 2 = 0 then '13x18 cm' else '9x12 cm' end, 'Negativarkivet, eske ' || (1 + u.n / 5),
            'Originalnegativ ' || u.n)
    returning media_objekt_id into v_neg;
    insert into oxa_felles.opptak (opptaksmaal_id, opptaksmetode_id, opptaksdato, opptaksenhet, enhetsinnstillinger)
    values (v_neg, 1, date '1921-06-01' + (u.n * 97)::integer,
            case when u.n % 2 = 0 then 'Storformatkamera 13x18' else 'Mellomformatkamera 6x6' end,
            'Blender 16, 1/60 s')
    returning opptaks_id into v_opptak;
    insert into oxa_felles.opptak_person (opptaks_id, person_id, personrolle_id)
    values (v_opptak, 1 + u.n % 2, 1);
    insert into oxa_felles.analog_foto (analog_foto_id, farge, positiv, reflekskopi, filmformat, basemateriale,
                                        bildeform, lab_opplysninger)
    values (v_neg, '0', '0', '0', case when u.n % 2 = 0 then '13x18 cm' else '9x12 cm' end,
            case when u.n % 3 = 0 then 'Glass' else 'Acetat' end, 'Liggende', 'Fremkalt hos fotografen');
    insert into oxa_felles.objekt_person (media_objekt_id, person_id, personrolle_id)
    values (v_neg, 6, 11);

    insert into oxa_felles.media_objekt (mediagruppe_enhets_id, media_objekt_type, tilstand, id_i_samling, format,
                                         produktnr, tittel)
    values (u.id, 2, 'God', 'SKAN-' || lpad(u.n::text, 4, '0'), 'JPEG', 'FK-' || lpad(u.n::text, 7, '0'),
            'Skannet kopi ' || u.n)
    returning media_objekt_id into v_skann;
    insert into oxa_felles.opptak (opptaksmaal_id, opptaksmetode_id, opptaksdato, opptaksenhet, enhetsinnstillinger,
                                   programvare)
    values (v_skann, 2, date '2019-03-04' + u.n::integer, 'Filmskanner', '2400 ppi, 16 bit', 'Skanneprogram 8.2')
    returning opptaks_id into v_opptak;
    insert into oxa_felles.opptak_person (opptaks_id, person_id, personrolle_id)
    values (v_opptak, 3, 2), (v_opptak, 4, 4);
    update oxa_felles.media_fil f set media_objekt_id = v_skann
     where f.mediakort_tabell_id = 105 and f.mediakort_id = u.n;
  end loop;
end $$;

-- Things and their photographs (the first three have one each already, the default): the first
-- gets two more, the second shares one of them, the fifth and seventh get two each (the fourth has
-- the multi-image window's pictures).
insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id, relasjon_id, er_default)
select e.mediagruppe_enhet_id, 12, v.ting, v.relasjon, v.def
  from (values (1, 4, 2, '0'), (1, 5, 3, '0'), (2, 4, 1, '0'),
               (7, 6, 1, '1'), (7, 7, 2, '0'), (5, 8, 1, '1'), (5, 9, 4, '0')) v(ting, kort, relasjon, def)
  join oxa_felles.mediagruppe_enhet e on e.mediakort_tabell_id = 105 and e.mediakort_id = v.kort
on conflict do nothing;
