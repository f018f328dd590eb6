-- The full media-group frame shows one photograph by its id and edits its title, film or negative
-- number and page number through the collection schema's felles__mediagruppe_enhet. The view gets
-- those columns at its end (the columns it had stay where they are, for the clients that read
-- them), and the rights to write them; the rest of the view stays read-only.
set role oxa_eigar;

create or replace function oxa_felles.lag_felles_mediagruppe_enhet(p_skjema text, p_rolle text) returns void
language plpgsql as $$
begin
  execute format($v$
    create or replace view %I.felles__mediagruppe_enhet as
    select e.mediagruppe_enhet_id as mediagruppe_enhets_id, e.mediakort_tabell_id, e.mediakort_id, e.tittel,
           coalesce(e.fremvisnings_mediafil_id,
                    (select min(f.mediafil_id) from oxa_felles.media_fil f
                      where f.mediakort_tabell_id = e.mediakort_tabell_id and f.mediakort_id = e.mediakort_id))
             as fremvisnings_mediafil_id,
           e.frimerkebilde,
           e.filmnr_negativnr,
           e.sidenr
      from oxa_felles.mediagruppe_enhet e$v$, p_skjema);
  execute format('grant select on %I.felles__mediagruppe_enhet to %I', p_skjema, p_rolle);
  execute format('grant update (tittel, filmnr_negativnr, sidenr) on %I.felles__mediagruppe_enhet to %I',
                 p_skjema, p_rolle);
end $$;
revoke execute on function oxa_felles.lag_felles_mediagruppe_enhet(text, text) from public;

-- Where a media file's picture lies: the file it names on the media server, else the database.
create or replace function oxa_felles.get_mediafil_location(p_mediafil_id numeric) returns varchar
language sql stable as $$
  select coalesce(nullif(trim(compat.getsourcename(f.bilde)), ''), 'Databasen')::varchar
    from oxa_felles.media_fil f
   where f.mediafil_id = p_mediafil_id
$$;
grant execute on function oxa_felles.get_mediafil_location(numeric) to public;

reset role;
