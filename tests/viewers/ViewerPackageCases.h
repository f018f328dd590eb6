#pragma once
// The viewer packages as a user meets them, for the cases every viewer must pass alike: the photo
// card, the photo sheet, the works of both art collections and of the art history, the art
// history's persons, the collections' object cards (the church's, the rural, the textile and the
// ethnographic collections'),
// the common basic viewer (the system's and the museum system's case logs), the odontological
// object viewer, the translations of the program's texts and the photographs' own viewer. Each names its package file
// and viewer class, the user and application, the table, how the case's own rows are made and dropped, the field typed
// into, its "Ny" and "Slett" actions and the questions they ask, the button that shows the object again as the server
// holds it (none where only a refused edit does), and the table a new object is written to; the detail row a user
// changes in its grid, and the pick of several rows it offers, where it has them, and the drop of
// photographs on its thumbnail, where it has one.

#include "OXA_Basis_ImpGUI.h"
#include "SamlingerTestSupport.h"
#include "ViewersWindowFixture.h"

#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <string>
#include <type_traits>

namespace oxa::test::viewer_packages {

// How a user picks several rows into a viewer at once, where the viewer offers it.
enum class PickGesture {
  None,
  // "Legg til steder": the places chosen in the place table's selection dialog.
  PlacesChosen,
  // Objects dragged from the object table's search window and dropped on the objects grid.
  ObjectsDropped,
  // "Velg typer": the types chosen in the type table's selection dialog.
  TypesChosen,
  // Photographs dragged from the photographs' search window and dropped on the viewer's thumbnail.
  PhotographsOnThumbnail,
};

// The photographs a drop on a viewer's thumbnail links to the object shown, the same for every
// viewer with a thumbnail: units of the photographs' table, linked in the table the server's
// routine writes.
struct ThumbnailPhotographs {
  static constexpr const char* pickTable = "oxa_felles.mediagruppe_eksterntobjekt";
  static constexpr const char* pickColumn = "mediagruppe_enhet_id";
  static QStringList makePickRows(const QString& marker) {
    adminExec(QStringLiteral("insert into oxa_felles.mediagruppe_enhet (mediagruppe_enhet_id, mediakort_tabell_id, "
                             "mediakort_id, tittel) select id, 105, id, '%1 foto ' || n from (select "
                             "nextval('oxa_felles.mediagruppe_enhet_seq') id, n from generate_series(0, 1) n) x")
                  .arg(marker));
    return stored(QStringLiteral("select string_agg(mediagruppe_enhet_id::text, ',' order by mediagruppe_enhet_id) "
                                 "from oxa_felles.mediagruppe_enhet where tittel like '%1 foto %%'")
                      .arg(marker))
        .split(u',');
  }
  static QString pickedName(const QString& marker, int n) {
    return QStringLiteral("fotografiet «%1 foto %2»").arg(marker).arg(n);
  }
  static void dropDetails(const QString& marker) {
    adminExec(QStringLiteral("delete from oxa_felles.mediagruppe_eksterntobjekt where mediagruppe_enhet_id in "
                             "(select mediagruppe_enhet_id from oxa_felles.mediagruppe_enhet where tittel like "
                             "'%1 foto %%');"
                             "delete from oxa_felles.mediagruppe_enhet where tittel like '%1 foto %%'")
                  .arg(marker));
  }
};

// The traits of a viewer whose object has no detail rows a user changes in a grid, and into which
// nothing is picked several rows at a time.
struct NoDetailRowsNorPicks {
  static constexpr const char* detailGrid = nullptr;
  static constexpr const char* detailField = nullptr;
  static constexpr const char* detailBefore = nullptr;
  static constexpr const char* detailTyped = nullptr;
  static constexpr bool detailPostedAsTyped = true;
  static void makeDetail(const QString&, const QString&) {}
  static QString detailSql() { return {}; }
  static constexpr PickGesture pick = PickGesture::None;
  static constexpr const char* pickTable = nullptr;
  static constexpr const char* pickColumn = nullptr;
  static QStringList makePickRows(const QString&) { return {}; }
  static QString pickedName(const QString&, int) { return {}; }
  static void dropDetails(const QString&) {}
};

// What differs between the viewers: the package and its class, the user and the application, the
// table, the test's own rows, and the field typed into.
struct PhotoCard {
  static constexpr const char* name = "PhotoCard";
  static constexpr const char* package = "OXAWEKINFO.so";
  static constexpr const char* viewerClass = "TframeWEKInfoFotoKort";
  static constexpr const char* control = "edtTittel";
  static constexpr const char* readAgainCaption = "Oppfrisk";
  static constexpr const char* newAction = "acNyttVerk";
  static constexpr const char* deleteAction = "acSlettVerk";
  static constexpr const char* saveQuestion = "Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?";
  static constexpr const char* deleteQuestion = "Er du HELT sikker på at du ønsker å slette dette kortet?";
  static constexpr const char* newTable = "oxa_wek.foto_kort";
  static constexpr int application = 40;
  static std::unique_ptr<db::Session> logon() {
    return userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, OXA_FOTO"));
  }
  static TOxaMetaData_Table* table(IOXAMetaData& model) {
    return model.FindTableByName(QStringLiteral("FOTO_KORT"), QStringLiteral("OXA_WEK"));
  }
  static QStringList makeRows(const QString& marker) {
    adminExec(QStringLiteral("insert into oxa_wek.foto_kort (tittel, tilvekstnr) "
                             "select '%1 ' || n, 'T-' || n from generate_series(0, 1) n")
                  .arg(marker));
    return stored(QStringLiteral("select string_agg(foto_kort_id::text, ',' order by foto_kort_id) "
                                 "from oxa_wek.foto_kort where tittel like '%1 %%'")
                      .arg(marker))
        .split(u',');
  }
  static void dropRows(const QString& marker, const QStringList&) {
    const QString cards =
        QStringLiteral("select foto_kort_id from oxa_wek.foto_kort where tittel like '%1%%' or tilvekstnr = '%1'")
            .arg(marker);
    adminExec(QStringLiteral("update oxa_wek.foto_kort set siste_klassifikasjon = null where foto_kort_id in (%1);"
                             "delete from oxa_wek.foto_klassifikasjon where foto_kort_id in (%1);"
                             "delete from oxa_wek.foto_kort where foto_kort_id in (%1)")
                  .arg(cards));
  }
  static QString columnSql() { return QStringLiteral("select tittel from oxa_wek.foto_kort where foto_kort_id = %1"); }
  static QString changeSql() {
    return QStringLiteral("update oxa_wek.foto_kort set tittel = '%2' where foto_kort_id = %1");
  }
  // A person of the card's classification, whose role is chosen anew in the person grid.
  static constexpr const char* detailGrid = "grdPersoner";
  static constexpr const char* detailField = "RolleNavn";
  static constexpr const char* detailBefore = "Fotograf";
  static constexpr const char* detailTyped = "Avbildet";
  static constexpr bool detailPostedAsTyped = true;
  static void makeDetail(const QString& marker, const QString& key) {
    adminExec(QStringLiteral("with p as (insert into oxa_wek.person (navn) values ('%1 person') returning person_id) "
                             "insert into oxa_wek.klassifikasjon_person_rolle (klassifikasjons_id, person_id, "
                             "personrolle_id) select foto_kort_pakke.new_klassifikasjon(%2), p.person_id, "
                             "r.personrolle_id from p, oxa_wek.personrolle r where r.navn = 'Fotograf'")
                  .arg(marker, key));
  }
  static QString detailSql() {
    return QStringLiteral("select string_agg(r.navn, ',' order by r.navn) from oxa_wek.klassifikasjon_person_rolle k "
                          "join oxa_wek.personrolle r using (personrolle_id) join oxa_wek.foto_klassifikasjon f "
                          "using (klassifikasjons_id) where f.foto_kort_id = %1");
  }
  static constexpr PickGesture pick = PickGesture::PlacesChosen;
  static constexpr PickGesture thumbnailDrop = PickGesture::PhotographsOnThumbnail;
  static constexpr const char* pickTable = "oxa_wek.klassifikasjon_sted";
  static constexpr const char* pickColumn = "sted_id";
  static QStringList makePickRows(const QString& marker) {
    adminExec(QStringLiteral("insert into oxa_wek.sted (lokalitet) select '%1 sted ' || n from generate_series(0, 1) n")
                  .arg(marker));
    return stored(QStringLiteral("select string_agg(sted_id::text, ',' order by sted_id) from oxa_wek.sted "
                                 "where lokalitet like '%1 sted %%'")
                      .arg(marker))
        .split(u',');
  }
  // How the user is told of a place linked: the place as the pick named it.
  static QString pickedName(const QString& marker, int n) {
    return QStringLiteral("stedet «%1 sted %2»").arg(marker).arg(n);
  }
  static void dropDetails(const QString& marker) {
    adminExec(QStringLiteral("delete from oxa_wek.klassifikasjon_sted where sted_id in (select sted_id from "
                             "oxa_wek.sted where lokalitet like '%1 sted %%');"
                             "delete from oxa_wek.sted where lokalitet like '%1 sted %%';"
                             "delete from oxa_wek.klassifikasjon_person_rolle where person_id in (select person_id "
                             "from oxa_wek.person where navn = '%1 person');"
                             "delete from oxa_wek.person where navn = '%1 person'")
                  .arg(marker));
  }
};

struct PhotoSheet {
  static constexpr const char* name = "PhotoSheet";
  static constexpr const char* package = "OXAFotoark1.so";
  static constexpr const char* viewerClass = "TOXAVFotoark1";
  static constexpr const char* control = "edtTittel";
  static constexpr const char* readAgainCaption = "Oppfrisk";
  static constexpr const char* newAction = "acNyttFotokort";
  static constexpr const char* deleteAction = "acSlettFotoKort";
  static constexpr const char* saveQuestion = "Ønsker du å lagre endringene du nettopp har foretatt på fotokortet?";
  static constexpr const char* deleteQuestion = "Er du sikker på at du ønsker å slette dette fotokortet?";
  static constexpr const char* newTable = "oxa_fotoark.fotoark";
  static constexpr int application = 40;
  static std::unique_ptr<db::Session> logon() { return PhotoCard::logon(); }
  static TOxaMetaData_Table* table(IOXAMetaData& model) {
    return model.FindTableByName(QStringLiteral("FOTOARK"), QStringLiteral("OXA_FOTOARK"));
  }
  static QStringList makeRows(const QString& marker) {
    adminExec(QStringLiteral("insert into oxa_fotoark.fotoark (tittel, filmnr) "
                             "select '%1 ' || n, 'F-' || n from generate_series(0, 1) n")
                  .arg(marker));
    return stored(QStringLiteral("select string_agg(fotoark_id::text, ',' order by fotoark_id) "
                                 "from oxa_fotoark.fotoark where tittel like '%1 %%'")
                      .arg(marker))
        .split(u',');
  }
  static void dropRows(const QString& marker, const QStringList&) {
    adminExec(QStringLiteral("delete from oxa_fotoark.fotoark where tittel like '%1%%' or filmnr = '%1'").arg(marker));
  }
  static QString columnSql() { return QStringLiteral("select tittel from oxa_fotoark.fotoark where fotoark_id = %1"); }
  static QString changeSql() {
    return QStringLiteral("update oxa_fotoark.fotoark set tittel = '%2' where fotoark_id = %1");
  }
  // A value of the sheet on the "Diverse" page, typed over in its grid.
  static constexpr const char* detailGrid = "grdVerdier";
  static constexpr const char* detailField = "VERDI";
  static constexpr const char* detailBefore = "6x6 cm";
  static constexpr const char* detailTyped = "9x12 cm";
  static constexpr bool detailPostedAsTyped = true;
  static void makeDetail(const QString&, const QString& key) {
    adminExec(QStringLiteral("insert into oxa_fotoark.fotokort_verdi (fotokort_id, verditype_id, verdi) "
                             "values (%1, 2, '6x6 cm')")
                  .arg(key));
  }
  static QString detailSql() {
    return QStringLiteral("select string_agg(verdi, ',' order by verdi) from oxa_fotoark.fotokort_verdi "
                          "where fotokort_id = %1");
  }
  static constexpr PickGesture pick = PickGesture::ObjectsDropped;
  static constexpr PickGesture thumbnailDrop = PickGesture::PhotographsOnThumbnail;
  static constexpr const char* pickTable = "oxa_fotoark.gjenstand_paa_foto";
  static constexpr const char* pickColumn = "gjenstand_id";
  static QStringList makePickRows(const QString& marker) {
    adminExec(QStringLiteral("insert into oxa_fotoark.gjenstand (museumsnr, gjenstand, samling_id) "
                             "select '%1-' || n, 'Gjenstand ' || n, 1 from generate_series(0, 1) n")
                  .arg(marker));
    return stored(QStringLiteral("select string_agg(gjenstand_id::text, ',' order by gjenstand_id) "
                                 "from oxa_fotoark.gjenstand where museumsnr like '%1-%%'")
                      .arg(marker))
        .split(u',');
  }
  static QString pickedName(const QString& marker, int n) {
    return QStringLiteral("gjenstanden «%1-%2 Gjenstand %2»").arg(marker).arg(n);
  }
  static void dropDetails(const QString& marker) {
    adminExec(QStringLiteral("delete from oxa_fotoark.gjenstand_paa_foto where gjenstand_id in (select gjenstand_id "
                             "from oxa_fotoark.gjenstand where museumsnr like '%1-%%');"
                             "delete from oxa_fotoark.gjenstand where museumsnr like '%1-%%'")
                  .arg(marker));
  }
};

// The two art collections' work viewers, each of its own package and schema.
template <class Collection>
struct ArtWorkOf {
  static constexpr const char* name = Collection::name;
  static constexpr const char* package = Collection::package;
  static constexpr const char* viewerClass = Collection::viewerClass;
  static constexpr const char* control = "memTittel";
  static constexpr PickGesture thumbnailDrop = PickGesture::PhotographsOnThumbnail;
  static constexpr const char* readAgainCaption = "Oppfrisk";
  static constexpr const char* newAction = "acNyttVerk";
  static constexpr const char* deleteAction = "acSlettVerk";
  static constexpr const char* saveQuestion = "Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?";
  static constexpr const char* deleteQuestion = "Er du HELT sikker på at du ønsker å slette dette verket?";
  static constexpr const char* newTable = Collection::newTable;
  static constexpr int application = Collection::application;
  static std::unique_ptr<db::Session> logon() {
    return userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, OXA_KUNST"));
  }
  static TOxaMetaData_Table* table(IOXAMetaData& model) { return model.FindTableByID(Collection::tableID); }
  static QString schema() { return QString::fromLatin1(Collection::schema); }
  static QStringList makeRows(const QString& marker) {
    for (int i = 0; i < 2; ++i)
      adminExec(
          QStringLiteral("do $$ declare id numeric; begin call kunsthistorie.new_empty_arkivkort(id, null, '%1'); "
                         "update %1.verk_klassifikasjon set tittel = '%2 %3' where verksident = id; "
                         "update %1.verk set regnr = 'W%3' where verksident = id; end $$")
              .arg(schema(), marker)
              .arg(i));
    return stored(QStringLiteral("select string_agg(verksident::text, ',' order by verksident) from "
                                 "%1.verk_klassifikasjon where tittel like '%2 %%'")
                      .arg(schema(), marker))
        .split(u',');
  }
  static void dropRows(const QString&, const QStringList& keys) {
    adminExec(QStringLiteral("update %1.verk set siste_klassifikasjon = null where verksident in (%2);"
                             "delete from %1.verk where verksident in (%2)")
                  .arg(schema(), keys.join(u',')));
  }
  static QString columnSql() {
    return QStringLiteral("select tittel from %1.verk_klassifikasjon where verksident = ").arg(schema()) +
           QStringLiteral("%1");
  }
  static QString changeSql() {
    return QStringLiteral("update %1.verk_klassifikasjon set tittel = ").arg(schema()) +
           QStringLiteral("'%2' where verksident = %1");
  }
  // A material of the work's classification, its description typed over in the materials grid.
  static constexpr const char* detailGrid = "grdMateriale";
  static constexpr const char* detailField = "SPESIFISERING";
  static constexpr const char* detailBefore = "Grunnet";
  static constexpr const char* detailTyped = "Fernissert";
  static constexpr bool detailPostedAsTyped = true;
  static void makeDetail(const QString&, const QString& key) {
    adminExec(QStringLiteral("insert into %1.klassifikasjon_materiale (klassifikasjons_id, material_teknikk_id, "
                             "spesifisering) select v.siste_klassifikasjon, (select min(material_teknikk_id) from "
                             "%1.material_teknikk), 'Grunnet' from %1.verk v where v.verksident = %2")
                  .arg(schema(), key));
  }
  static QString detailSql() {
    return QStringLiteral("select string_agg(m.spesifisering, ',' order by m.spesifisering) from "
                          "%1.klassifikasjon_materiale m join %1.verk_klassifikasjon k on k.klassifikasjons_ident = "
                          "m.klassifikasjons_id where k.verksident = ")
               .arg(schema()) +
           QStringLiteral("%1");
  }
  // Its persons are picked one at a time.
  static constexpr PickGesture pick = PickGesture::None;
  static constexpr const char* pickTable = nullptr;
  static constexpr const char* pickColumn = nullptr;
  static QStringList makePickRows(const QString&) { return {}; }
  static QString pickedName(const QString&, int) { return {}; }
  static void dropDetails(const QString&) {}
};
struct Kunstsamling {
  static constexpr const char* name = "ArtWork";
  static constexpr const char* newTable = "kunstsamling.verk";
  static constexpr const char* package = "OXAKunstsamling.so";
  static constexpr const char* viewerClass = "TOxavKunstsamlingVerk";
  static constexpr const char* schema = "kunstsamling";
  static constexpr int application = 30;
  static constexpr int tableID = 3001;
};
struct HistKunstSku {
  static constexpr const char* name = "HistoricalArtWork";
  static constexpr const char* newTable = "histkunstsku.verk";
  static constexpr const char* package = "OXAHISTKUNSTSKU.so";
  static constexpr const char* viewerClass = "TOxav_HistKunstSku_Verk";
  static constexpr const char* schema = "histkunstsku";
  static constexpr int application = 31;
  static constexpr int tableID = 3101;
};
using ArtWork = ArtWorkOf<Kunstsamling>;
using HistoricalArtWork = ArtWorkOf<HistKunstSku>;

// The art history's work cards: the works' viewer on the art history's own schema, where a work is
// a row of verk_ny and its title that of its latest classification.
struct Kunsthistorie {
  static constexpr const char* name = "ArtHistoryWork";
  static constexpr const char* newTable = "oxa_hist_kunst.verk_ny";
  static constexpr const char* package = "OXAKunsthistorie.so";
  static constexpr const char* viewerClass = "TframeVerkKunsthistorie";
  static constexpr const char* schema = "oxa_hist_kunst";
  static constexpr int application = 32;
  static constexpr int tableID = 3201;
};
struct ArtHistoryWork : ArtWorkOf<Kunsthistorie> {
  static QStringList makeRows(const QString& marker) {
    for (int i = 0; i < 2; ++i)
      adminExec(QStringLiteral("do $$ declare id numeric; begin call kunsthistorie.new_empty_arkivkort(id, '%1 %2'); "
                               "update oxa_hist_kunst.verk_klassifikasjon set tittel = '%1 %2', samling_id = 2 "
                               "where verksident = id; "
                               "insert into oxa_hist_kunst.verk_person (verksident, person_id, personrolle_id) "
                               "values (id, 1, 1); end $$")
                    .arg(marker)
                    .arg(i));
    return stored(QStringLiteral("select string_agg(verksident::text, ',' order by verksident) from "
                                 "oxa_hist_kunst.verk_ny where annen_arkivident like '%1 %%'")
                      .arg(marker))
        .split(u',');
  }
  static void dropRows(const QString& marker, const QStringList&) {
    adminExec(QStringLiteral("do $$ declare r record; begin for r in select verksident from oxa_hist_kunst.verk_ny "
                             "where annen_arkivident like '%1%%' loop call kunsthistorie.fjern_arkivkort("
                             "r.verksident); end loop; end $$")
                  .arg(marker));
  }
  static QString columnSql() {
    return QStringLiteral("select k.tittel from oxa_hist_kunst.verk_klassifikasjon k join oxa_hist_kunst.verk_ny v "
                          "on v.siste_klassifikasjon = k.klassifikasjons_ident where v.verksident = %1");
  }
  static QString changeSql() {
    return QStringLiteral("update oxa_hist_kunst.verk_klassifikasjon k set tittel = '%2' from oxa_hist_kunst.verk_ny v "
                          "where v.siste_klassifikasjon = k.klassifikasjons_ident and v.verksident = %1");
  }
  static void makeDetail(const QString&, const QString& key) {
    adminExec(QStringLiteral("insert into oxa_hist_kunst.klassifikasjon_materiale (klassifikasjons_id, "
                             "material_teknikk_id, spesifisering) select v.siste_klassifikasjon, (select "
                             "min(material_teknikk_id) from oxa_hist_kunst.material_teknikk), 'Grunnet' from "
                             "oxa_hist_kunst.verk_ny v where v.verksident = %1")
                  .arg(key));
  }
  static QString detailSql() {
    return QStringLiteral("select string_agg(m.spesifisering, ',' order by m.spesifisering) from "
                          "oxa_hist_kunst.klassifikasjon_materiale m join oxa_hist_kunst.verk_ny v on "
                          "v.siste_klassifikasjon = m.klassifikasjons_id where v.verksident = %1");
  }
};

// The art history's persons, in the manner of the common basic viewer: "Ny" (a person from the
// server package) only with nothing pending, "Slett" an edit that waits for "Lagre" with the rest.
// A person has no detail rows, and nothing is picked into it.
struct ArtHistoryPerson : NoDetailRowsNorPicks {
  static constexpr const char* name = "ArtHistoryPerson";
  static constexpr const char* package = "OXAKunsthistoriePerson.so";
  static constexpr const char* viewerClass = "TOXAV_KunsthistoriePerson";
  static constexpr const char* control = "edtNavn";
  // Its "Angre" only undoes: another user's change is read with the edit it refuses.
  static constexpr const char* readAgainCaption = nullptr;
  static constexpr const char* newAction = "ActionNew";
  static constexpr const char* deleteAction = nullptr;
  static constexpr const char* saveQuestion = "Objektet er endret. Vil du lagre endringer?";
  static constexpr const char* deleteQuestion = nullptr;
  static constexpr const char* newTable = "oxa_hist_kunst.person";
  static constexpr int application = 32;
  static std::unique_ptr<db::Session> logon() { return ArtWork::logon(); }
  static TOxaMetaData_Table* table(IOXAMetaData& model) { return model.FindTableByID(3203); }
  static QStringList makeRows(const QString& marker) {
    adminExec(QStringLiteral("insert into oxa_hist_kunst.person (navn, periode, nasjonalitet_id) "
                             "select '%1 ' || n, 'Barokk', 2 from generate_series(0, 1) n")
                  .arg(marker));
    return stored(QStringLiteral("select string_agg(person_id::text, ',' order by person_id) from "
                                 "oxa_hist_kunst.person where navn like '%1 %%'")
                      .arg(marker))
        .split(u',');
  }
  static void dropRows(const QString& marker, const QStringList&) {
    adminExec(QStringLiteral("delete from oxa_hist_kunst.person where navn like '%1%%'").arg(marker));
  }
  static QString columnSql() { return QStringLiteral("select navn from oxa_hist_kunst.person where person_id = %1"); }
  static QString changeSql() {
    return QStringLiteral("update oxa_hist_kunst.person set navn = '%2' where person_id = %1");
  }
};

// The object card the collections of objects share (one viewer class underneath, a form and a
// table of each collection's own).
// Its fields are the object's own row; its photographs have cases of their own.
template <class Collection>
struct CollectionObjectOf : NoDetailRowsNorPicks {
  static constexpr const char* name = Collection::name;
  static constexpr const char* package = Collection::package;
  static constexpr const char* viewerClass = Collection::viewerClass;
  static constexpr const char* control = "edtGjenstandsnavn";
  static constexpr PickGesture thumbnailDrop = PickGesture::PhotographsOnThumbnail;
  static constexpr const char* readAgainCaption = "Oppfrisk";
  static constexpr const char* newAction = "actNy";
  // Its "Ny" is a new row of the card that nothing writes before "Lagre": there is no refusal of
  // the server to meet at "Ny", and no "Slett".
  static constexpr const char* newTable = nullptr;
  static constexpr const char* deleteAction = nullptr;
  static constexpr const char* saveQuestion = "Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?";
  static constexpr const char* deleteQuestion = nullptr;
  static constexpr int application = Collection::application;
  static QString schema() { return QString::fromLatin1(Collection::schema); }
  static QString full() { return schema() + u'.' + QString::fromLatin1(Collection::table); }
  static std::unique_ptr<db::Session> logon() {
    return collectionSession(QString::fromLatin1(Collection::role), schema());
  }
  static TOxaMetaData_Table* table(IOXAMetaData& model) {
    return model.FindTableByName(QString::fromLatin1(Collection::table).toUpper(), schema().toUpper());
  }
  static QStringList makeRows(const QString& marker) {
    adminExec(QStringLiteral("insert into %1 (gjenstand_id, museumsnr, gjenstandsnavn) "
                             "select nextval('%1_id_seq'), '%2', '%2 ' || n from generate_series(0, 1) n")
                  .arg(full(), marker));
    return stored(QStringLiteral("select string_agg(gjenstand_id::text, ',' order by gjenstand_id) from %1 "
                                 "where museumsnr = '%2'")
                      .arg(full(), marker))
        .split(u',');
  }
  static void dropRows(const QString& marker, const QStringList&) {
    adminExec(QStringLiteral("delete from %1 where museumsnr = '%2'").arg(full(), marker));
  }
  static QString columnSql() {
    return QStringLiteral("select gjenstandsnavn from %1 where gjenstand_id = ").arg(full()) + QStringLiteral("%1");
  }
  static QString changeSql() {
    return QStringLiteral("update %1 set gjenstandsnavn = ").arg(full()) +
           QStringLiteral("'%2' where gjenstand_id = %1");
  }
};
struct Kirkesamlingen {
  static constexpr const char* name = "ChurchObject";
  static constexpr const char* package = "OXAKirkesamlingen.so";
  static constexpr const char* viewerClass = "TOXAV_Kirkesamlingen_Gjenstand";
  static constexpr const char* schema = "kirke";
  static constexpr const char* table = "ks_gjenstand";
  static constexpr const char* role = "OXA_KIRKE";
  static constexpr int application = 21;
};
// The textile collection's card, derived from the rural collection's.
struct Tekstilsamlingen {
  static constexpr const char* name = "TextileObject";
  static constexpr const char* package = "OXATEKSTILSAMLINGEN.so";
  static constexpr const char* viewerClass = "TOXAV_Tekstilsamlingen_Gjenstand";
  static constexpr const char* schema = "tekstil";
  static constexpr const char* table = "tekstil_gjenstand";
  static constexpr const char* role = "OXA_TEKSTIL";
  static constexpr int application = 23;
};
// The rural collection's card, the base of the textile and the ethnographic collections' cards.
struct Bygdesamlingen {
  static constexpr const char* name = "RuralObject";
  static constexpr const char* package = "OXABygdesamlingen.so";
  static constexpr const char* viewerClass = "TOXAV_Bygdesamlingen_Gjenstand";
  static constexpr const char* schema = "bygd";
  static constexpr const char* table = "bs_gjenstand";
  static constexpr const char* role = "OXA_BYGD";
  static constexpr int application = 22;
};
struct Etnografi {
  static constexpr const char* name = "EthnographicObject";
  static constexpr const char* package = "OXAENKELETNOGRAFI.so";
  static constexpr const char* viewerClass = "TOXAV_EnkelEtnografi_Gjenstand";
  static constexpr const char* schema = "etno";
  static constexpr const char* table = "etno_gjenstand";
  static constexpr const char* role = "OXA_ETNO";
  static constexpr int application = 24;
};
using ChurchObject = CollectionObjectOf<Kirkesamlingen>;
using RuralObject = CollectionObjectOf<Bygdesamlingen>;
using TextileObject = CollectionObjectOf<Tekstilsamlingen>;
using EthnographicObject = CollectionObjectOf<Etnografi>;

// The two case logs of the common basic viewer, each of its own package and schema.
// A case has no detail rows, and nothing is picked into it.
template <class Log>
struct CommonBasicOf : NoDetailRowsNorPicks {
  static constexpr const char* name = Log::name;
  static constexpr const char* package = Log::package;
  static constexpr const char* viewerClass = Log::viewerClass;
  static constexpr const char* control = "memBeskrivelse";
  // Its "Angre" only undoes: another user's change is read with the edit it refuses.
  static constexpr const char* readAgainCaption = nullptr;
  static constexpr const char* newAction = "actNy";
  // Its "Slett" removes the object as an edit that waits for "Lagre" with the rest.
  static constexpr const char* deleteAction = nullptr;
  static constexpr const char* saveQuestion = "Objektet er endret. Vil du lagre endringer?";
  static constexpr const char* deleteQuestion = nullptr;
  static constexpr const char* newTable = Log::table;
  static constexpr int application = kSystemApplication;
  static std::unique_ptr<db::Session> logon() { return administratorSession(); }
  static TOxaMetaData_Table* table(IOXAMetaData& model) {
    return model.FindTableByName(QStringLiteral("SYSTEMSAK"), QString::fromLatin1(Log::schema).toUpper());
  }
  static QString table() { return QString::fromLatin1(Log::table); }
  static QStringList makeRows(const QString& marker) {
    adminExec(QStringLiteral("insert into %1 (beskrivelse) select '%2 ' || n from generate_series(0, 1) n")
                  .arg(table(), marker));
    return stored(QStringLiteral("select string_agg(saksnr::text, ',' order by saksnr) from %1 "
                                 "where beskrivelse like '%2 %%'")
                      .arg(table(), marker))
        .split(u',');
  }
  static void dropRows(const QString& marker, const QStringList&) {
    adminExec(QStringLiteral("delete from %1 where beskrivelse like '%2%%'").arg(table(), marker));
  }
  static QString columnSql() {
    return QStringLiteral("select beskrivelse from %1 where saksnr = ").arg(table()) + QStringLiteral("%1");
  }
  static QString changeSql() {
    return QStringLiteral("update %1 set beskrivelse = ").arg(table()) + QStringLiteral("'%2' where saksnr = %1");
  }
};
struct SystemSak {
  static constexpr const char* name = "CommonBasic";
  static constexpr const char* package = "OXASystemSakPackage.so";
  static constexpr const char* viewerClass = "TOXAV_SystemSak";
  static constexpr const char* schema = "oxa_system";
  static constexpr const char* table = "oxa_system.systemsak";
};
struct MuseumSystemSak {
  static constexpr const char* name = "MuseumCommonBasic";
  static constexpr const char* package = "OXAMuseumSystemSakPackage.so";
  static constexpr const char* viewerClass = "TOXAV_MuseumSystemSak";
  static constexpr const char* schema = "museumsystem";
  static constexpr const char* table = "museumsystem.systemsak";
};
using CommonBasic = CommonBasicOf<SystemSak>;
using MuseumCommonBasic = CommonBasicOf<MuseumSystemSak>;

// The odontological collection's object viewer, of a base of its own: its event, type and outline
// rows go to the server package as they are posted, in the viewer's transaction.
struct Odontology {
  static constexpr const char* name = "Odontology";
  static constexpr const char* package = "OXAOdontologi.so";
  static constexpr const char* viewerClass = "TOXAOdontologiViewer";
  static constexpr const char* control = "edtBetegnelse";
  // Its "Angre" only undoes: another user's change is read with the edit it refuses.
  static constexpr const char* readAgainCaption = nullptr;
  static constexpr const char* newAction = "actNy";
  // Its "Slett" (behind "Vil du slette objektet?") removes the object as an edit that waits for
  // "Lagre" with the rest, as the common basic viewer's does.
  static constexpr const char* deleteAction = nullptr;
  static constexpr const char* saveQuestion = "Objektet er endret. Vil du lagre endringer?";
  static constexpr const char* deleteQuestion = nullptr;
  static constexpr const char* newTable = "odonto.objekt";
  static constexpr int application = 20;
  static std::unique_ptr<db::Session> logon() {
    return collectionSession(QStringLiteral("OXA_ODONTOLOGI"), QStringLiteral("odonto"));
  }
  static TOxaMetaData_Table* table(IOXAMetaData& model) {
    return model.FindTableByName(QStringLiteral("OBJEKT"), QStringLiteral("ODONTO"));
  }
  static QStringList makeRows(const QString& marker) {
    adminExec(QStringLiteral("insert into odonto.objekt (objekt_id, museumsnummer, betegnelse) "
                             "select nextval('odonto.objekt_seq'), '%1', '%1 ' || n from generate_series(0, 1) n")
                  .arg(marker));
    return stored(QStringLiteral("select string_agg(objekt_id::text, ',' order by objekt_id) from odonto.objekt "
                                 "where museumsnummer = '%1'")
                      .arg(marker))
        .split(u',');
  }
  static void dropRows(const QString& marker, const QStringList&) {
    adminExec(QStringLiteral("do $$ declare r record; begin for r in select objekt_id from odonto.objekt where "
                             "museumsnummer = '%1' or betegnelse like '%1%%' loop call odontologi.slett_objekt("
                             "r.objekt_id); end loop; end $$")
                  .arg(marker));
  }
  static QString columnSql() { return QStringLiteral("select betegnelse from odonto.objekt where objekt_id = %1"); }
  static QString changeSql() {
    return QStringLiteral("update odonto.objekt set betegnelse = '%2' where objekt_id = %1");
  }
  // The year a production event began, typed over in the production grid.
  static constexpr const char* detailGrid = "gridProduksjon";
  static constexpr const char* detailField = "FRA";
  static constexpr const char* detailBefore = "1900";
  static constexpr const char* detailTyped = "1888";
  // A production row goes to the package as a whole, when the user posts it: until then "Lagre"
  // has nothing to save.
  static constexpr bool detailPostedAsTyped = false;
  static void makeDetail(const QString&, const QString& key) {
    adminExec(QStringLiteral("select odontologi.ny_person_hendelse(h, 1, null), odontologi.nytt_sted_hendelse(h, 1) "
                             "from (select odontologi.ny_hendelse(%1, 1, '1900', '1910') h) x")
                  .arg(key));
  }
  static QString detailSql() {
    return QStringLiteral("select string_agg(h.fra, ',' order by h.fra) from odonto.objekt__hendelse oh "
                          "join odonto.hendelse h on h.hendelse_id = oh.hendelses_id where oh.objekt_id = %1");
  }
  static constexpr PickGesture pick = PickGesture::TypesChosen;
  static constexpr PickGesture thumbnailDrop = PickGesture::PhotographsOnThumbnail;
  static constexpr const char* pickTable = "odonto.objekt__type";
  static constexpr const char* pickColumn = "type_id";
  static QStringList makePickRows(const QString& marker) {
    adminExec(
        QStringLiteral("insert into odonto.typer (type_betegnelse) select '%1 type ' || n from generate_series(0, 1) n")
            .arg(marker));
    return stored(QStringLiteral("select string_agg(type_id::text, ',' order by type_id) from odonto.typer "
                                 "where type_betegnelse like '%1 type %%'")
                      .arg(marker))
        .split(u',');
  }
  static QString pickedName(const QString& marker, int n) {
    return QStringLiteral("typen «%1 type %2»").arg(marker).arg(n);
  }
  static void dropDetails(const QString& marker) {
    adminExec(QStringLiteral("delete from odonto.objekt__type where type_id in (select type_id from odonto.typer "
                             "where type_betegnelse like '%1 type %%');"
                             "delete from odonto.typer where type_betegnelse like '%1 type %%'")
                  .arg(marker));
  }
};

// The program's text strings: a string and its translations in the translation viewer, whose
// "Ny" asks for the new string in a dialog of its own and whose "Slett" waits for "Lagre" with the
// rest, as the common basic viewer's does. A translation's text, typed over in the translations'
// grid, is its detail row; nothing is picked into it.
struct Translation : NoDetailRowsNorPicks {
  static constexpr const char* name = "Translation";
  static constexpr const char* package = "OXATranslationPackage.so";
  static constexpr const char* viewerClass = "TOXATranslationViewer";
  static constexpr const char* control = "edtDefaultLangCode";
  // Its "Angre" only undoes: another user's change is read with the edit it refuses.
  static constexpr const char* readAgainCaption = nullptr;
  static constexpr const char* newAction = "actNy";
  static constexpr const char* deleteAction = nullptr;
  static constexpr const char* saveQuestion = "Objektet er endret. Vil du lagre endringer?";
  static constexpr const char* deleteQuestion = nullptr;
  static constexpr const char* newTable = "oxa_translation.strings";
  static constexpr int application = kSystemApplication;
  static std::unique_ptr<db::Session> logon() { return administratorSession(); }
  static TOxaMetaData_Table* table(IOXAMetaData& model) { return model.FindTableByID(kStringsTable); }
  // The string's field is its default language, which takes only a language the database has: each
  // text a case types or stores stands for a language of its own, named by that text, made the
  // first time the text is asked for (one maker at a time, over all the cases running) and dropped
  // with the case's rows. Their codes ("Q" and two letters) are none of the real languages'.
  static QString fieldValue(const QString& text) {
    adminExec(QStringLiteral("do $$ begin perform pg_advisory_xact_lock(hashtext('oxa_translation.languages')); "
                             "if not exists (select 1 from oxa_translation.languages where lang_name_id = '%1') then "
                             "insert into oxa_translation.languages (lang_code, lang_name_id, display) "
                             "select c, '%1', '0' from (select 'Q' || chr(65 + a) || chr(65 + b) c from "
                             "generate_series(0, 25) a, generate_series(0, 25) b) codes where not exists (select 1 "
                             "from oxa_translation.languages l where l.lang_code = codes.c) order by c limit 1; "
                             "end if; end $$")
                  .arg(text));
    return stored(
        QStringLiteral("select lang_code from oxa_translation.languages where lang_name_id = '%1'").arg(text));
  }
  static QStringList makeRows(const QString& marker) {
    const QString id = marker.toUpper();
    for (int i = 0; i < 2; ++i)
      adminExec(QStringLiteral("insert into oxa_translation.strings (id, default_lang_code, category) "
                               "values ('%1_%2', '%3', 'Meny')")
                    .arg(id)
                    .arg(i)
                    .arg(fieldValue(marker + QStringLiteral(" %1").arg(i))));
    return {id + QStringLiteral("_0"), id + QStringLiteral("_1")};
  }
  static void dropRows(const QString& marker, const QStringList&) {
    adminExec(QStringLiteral("delete from oxa_translation.strings where id like '%1%%';"
                             "delete from oxa_translation.languages where lang_name_id like '%2%%'")
                  .arg(marker.toUpper(), marker));
  }
  static QString columnSql() {
    return QStringLiteral("select default_lang_code from oxa_translation.strings where id = '%1'");
  }
  static QString changeSql() {
    return QStringLiteral("update oxa_translation.strings set default_lang_code = '%2' where id = '%1'");
  }
  // The string's Norwegian text, typed over in the translations' grid.
  static constexpr const char* detailGrid = "gridTranslations";
  static constexpr const char* detailField = "STRING";
  static constexpr const char* detailBefore = "Tekst";
  static constexpr const char* detailTyped = "Endret tekst";
  static constexpr bool detailPostedAsTyped = true;
  static void makeDetail(const QString&, const QString& key) {
    adminExec(QStringLiteral("insert into oxa_translation.translations (id, lang_code, string) "
                             "values ('%1', 'NOR', 'Tekst')")
                  .arg(key));
  }
  static QString detailSql() {
    return QStringLiteral("select string_agg(string, ',' order by string) from oxa_translation.translations "
                          "where id = '%1'");
  }
  // "Ny": the user fills in the new string's id and category (the language offered first stays)
  // and presses OK; a string the server refuses leaves the dialog open with what was typed, and the
  // user leaves it with "Avbryt". False for any other dialog.
  static bool answerNew(QDialog& dialog, const QString& marker) {
    if (!dialog.inherits("oxa::TfrmNewStringDialog")) return false;
    auto* id = dialog.findChild<QLineEdit*>(QStringLiteral("edtID"));
    auto* category = dialog.findChild<QComboBox*>(QStringLiteral("cboKategori"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!id || !category || !buttons) {
      ADD_FAILURE() << "the new string's dialog lacks its fields";
      dialog.reject();
      return true;
    }
    QTest::keyClicks(id, marker.toUpper() + QStringLiteral("_NY"));
    category->setCurrentText(QStringLiteral("Meny"));
    buttons->button(QDialogButtonBox::Ok)->click();
    if (dialog.result() != QDialog::Accepted) buttons->button(QDialogButtonBox::Cancel)->click();
    return true;
  }
};

// The full media-group frame as the viewer of the photographs' table: one photograph, its title
// typed into. Its "Slett" (behind "Er du HELT sikker ...") removes the photograph as an edit that
// waits for "Lagre"; its "Nytt Foto" is its creator's, which a search window does not give it.
// A photograph's recordings and persons are no rows of a grid typed into, and nothing is picked.
struct MediaGroup : NoDetailRowsNorPicks {
  static constexpr const char* name = "MediaGroup";
  static constexpr const char* package = "OXAFelles_Mediagrupper.so";
  static constexpr const char* viewerClass = "TfraMediaGruppeEnhet";
  static constexpr const char* control = "edtTittel";
  // Nothing of its own reads the photograph again: another user's change is read with the edit it
  // refuses.
  static constexpr const char* readAgainCaption = nullptr;
  static constexpr const char* newAction = nullptr;
  static constexpr const char* deleteAction = nullptr;
  static constexpr const char* saveQuestion = "Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?";
  static constexpr const char* deleteQuestion = nullptr;
  static constexpr const char* newTable = nullptr;
  // Its "Lagre" has no key: the user clicks its button on the frame's tool bar.
  static constexpr const char* saveWithoutKey = "acLagre";
  // Nor has it a "Neste" or "Forrige" of its own: Alt+Right and Alt+Left are the main window's,
  // which step the viewer holding the focus.
  static constexpr bool stepsByMainWindow = true;
  static constexpr int application = 30;
  static std::unique_ptr<db::Session> logon() { return ArtWork::logon(); }
  static TOxaMetaData_Table* table(IOXAMetaData& model) {
    return model.FindTableByName(QStringLiteral("MEDIAGRUPPE_ENHET"), QStringLiteral("OXA_FELLES"));
  }
  static QStringList makeRows(const QString& marker) {
    adminExec(QStringLiteral("insert into oxa_felles.mediagruppe_enhet (mediagruppe_enhet_id, mediakort_tabell_id, "
                             "mediakort_id, tittel) select id, 105, id, '%1 ' || n from (select "
                             "nextval('oxa_felles.mediagruppe_enhet_seq') id, n from generate_series(0, 1) n) x")
                  .arg(marker));
    return stored(QStringLiteral("select string_agg(mediagruppe_enhet_id::text, ',' order by mediagruppe_enhet_id) "
                                 "from oxa_felles.mediagruppe_enhet where tittel like '%1 %%'")
                      .arg(marker))
        .split(u',');
  }
  static void dropRows(const QString&, const QStringList& keys) {
    adminExec(QStringLiteral("delete from oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id in (%1)")
                  .arg(keys.join(u',')));
  }
  static QString columnSql() {
    return QStringLiteral("select tittel from oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id = %1");
  }
  static QString changeSql() {
    return QStringLiteral("update oxa_felles.mediagruppe_enhet set tittel = '%2' where mediagruppe_enhet_id = %1");
  }
};

// The value a case's text stands for in the viewer's field: the text itself, unless the field
// takes only values the database knows (the translation viewer's language).
template <class Viewer>
QString fieldValue(const QString& text) {
  if constexpr (requires { Viewer::fieldValue(text); }) return Viewer::fieldValue(text);
  else return text;
}
// The viewer's second pick of several rows, beside its own: the photographs dropped on its
// thumbnail, where it has one that takes them. A gesture of its own, so that a viewer keeps the
// pick it has and the drop on the thumbnail comes as well; None for a viewer without a thumbnail.
template <class Viewer>
constexpr PickGesture thumbnailDrop() {
  if constexpr (requires { Viewer::thumbnailDrop; }) return Viewer::thumbnailDrop;
  else return PickGesture::None;
}
// The name of the viewer's "Lagre" where it has no key, else null: Ctrl+S.
template <class Viewer>
constexpr const char* saveWithoutKey() {
  if constexpr (requires { Viewer::saveWithoutKey; }) return Viewer::saveWithoutKey;
  else return nullptr;
}
// Whether the viewer is stepped by the main window's Alt+Right and Alt+Left, having no keys of its
// own for that.
template <class Viewer>
constexpr bool stepsByMainWindow() {
  if constexpr (requires { Viewer::stepsByMainWindow; }) return Viewer::stepsByMainWindow;
  else return false;
}
// The main window's keys for stepping the viewer with the focus, as the program has them, given to
// a search window (which the program shows inside the main window).
inline void addMainWindowSteps(QWidget* window) {
  auto* next = new TOxaObjectViewerActionNextObject(window);
  next->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  auto* previous = new TOxaObjectViewerActionPreviousObject(window);
  previous->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  window->addActions({next, previous});
}
// The viewer's own dialog of its "Ny" answered as the user answers it; false for any other dialog,
// and for every dialog of a viewer whose "Ny" asks nothing.
template <class Viewer>
bool answerNew(QDialog& dialog, const QString& marker) {
  if constexpr (requires { Viewer::answerNew(dialog, marker); }) return Viewer::answerNew(dialog, marker);
  else return false;
}
// "Lagre" as the user gives it: Ctrl+S where the focus is, or a click on the button of a "Lagre"
// without a key.
inline void giveSave(QAction* save, bool byKey) {
  if (byKey) {
    pressKey(Qt::Key_S, Qt::ControlModifier);
    return;
  }
  for (QObject* shown : save->associatedObjects()) {
    auto* button = qobject_cast<QToolButton*>(shown);
    if (!button || !button->isVisible()) continue;
    QTest::mouseClick(button, Qt::LeftButton);
    return;
  }
  ADD_FAILURE() << "no button shows " << save->objectName().toStdString();
}

// The text of a line edit or a memo.
inline QString textOf(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->toPlainText();
  return {};
}

using AllViewers = ::testing::Types<PhotoCard, PhotoSheet, ArtWork, HistoricalArtWork, ArtHistoryWork, ArtHistoryPerson,
                                    ChurchObject, RuralObject, TextileObject, EthnographicObject, CommonBasic,
                                    MuseumCommonBasic, Odontology, Translation, MediaGroup>;
class ViewerNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return T::name;
  }
};

}  // namespace oxa::test::viewer_packages
