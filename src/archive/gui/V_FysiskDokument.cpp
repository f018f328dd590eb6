/*
 * Shows one physical document, found by its number, with the logical documents, persons, cases and
 * case details that hang on it, and lets the user edit them, step through the page copies and save
 * or print the pages. The data sets form a master-detail chain from fysisk_dokument through
 * logisk_dokument to sak_i_dokument, and the form's controls are bound to them. The constructor
 * builds both without a session, so ConnectToDatabase must run before ViewObject, which sets the
 * key and opens masters before details. Posted rows go through TTopark into an open transaction,
 * which SaveChanges commits. Tool bar commands pass through run, which reports errors and updates
 * the buttons.
 */
#include "V_FysiskDokument.h"

#include "ui_V_FysiskDokument.h"

#include "ErrorRoutine.h"
#include "F_FilerTilServer.h"
#include "F_MultipleFilerTilServer.h"
#include "F_ToparkPerson.h"
#include "U_MappeTre.h"
#include "Fra_ImageEnSingleImage.h"
#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "L1misc.h"
#include "MediaGruppeFelles.h"
#include "OXA_Application.h"
#include "OXA_InterfacedMetaController.h"
#include "U_Topark_MultiPageSave.h"
#include "U_Topark_Operasjoner.h"
#include "Exception.h"
#include "L1DebugWindow.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_SearchDialog.h"
#include "U_ToparkRecordUpdates.h"
#include "U_ToparkSporsmaal.h"
#include "U_Topark.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Session.h"
#include "widgets/DataGrid.h"
#include "widgets/DataNavigator.h"
#include "widgets/PropertyGrid.h"

#include <QtCore/QDate>
#include <QtCore/QSettings>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace oxa {

using db::DataSetState;

// Takes the host, while the function it calls, spelt with one t less, takes the callback. The
// callback keeps the bare host pointer, so the host must outlive its use. The number travels as
// text, which ViewObject parses again, and the page to open travels as the extra argument, which
// ViewObject finds with a dynamic cast.
void SettToparkDokumentAapner(IOXAApplication* host) {
  OXA_ASSERT(host != nullptr);
  SetToparkDokumentAapner([host](TOxaMetaData_Table* table, const TToparkArkiv&, int dokNr,
                                 const std::shared_ptr<IToparkDocumentViewerArgument>& argument) {
    OXA_ASSERT(table != nullptr);
    auto viewerArgument = CreateObjectViewerArgument();
    viewerArgument->SetExtraArgument(argument);
    host->GetMetaController()->BrowseObject(table, QString::number(dokNr), viewerArgument);
  });
}

// The setting is read at each call, so a changed role counts from the next check on. A missing or
// blank value, such as two spaces, is empty after trimming and gives OXA_ARKIV.
QString ArkivRedaktorRolle() {
  QSettings settings(QSettings::UserScope, QStringLiteral("OXA"));
  const QString role = settings.value(QStringLiteral("Dokumentarkiv/RedaktorRolle")).toString().trimmed();
  return role.isEmpty() ? QStringLiteral("OXA_ARKIV") : role;
}

namespace {

// A null or closed data set counts as not editing, so callers may ask without checking first. An
// Edit state without changes still counts; SaveChanges tells that case apart with modified().
bool editing(const db::DataSet* ds) {
  return ds && ds->active() && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert);
}

// The single-image frame's previous and next step through the document's page list, not through
// the host's documents.
class TSideBrowser final : public IOXAObjectViewerBrowser {
 public:
  // The frame holds this browser through a shared pointer and can keep it longer than the viewer
  // lives. The returned bool tells the frame whether there was a page to step to; the bool passed
  // in is ignored.
  explicit TSideBrowser(TfrmFysiskDokument* viewer) : m_viewer(viewer) {}
  bool NextObject(bool) override { return m_viewer && m_viewer->NextPage(); }
  bool PreviousObject(bool) override { return m_viewer && m_viewer->PreviousPage(); }
  void BrowseObjects(const QStringList&) override {}
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return m_viewer ? m_viewer->GetDBServices() : nullptr; }

 private:
  // A QPointer turns null when the viewer is destroyed, so the methods above then answer false or
  // null instead of reaching into a deleted widget.
  QPointer<TfrmFysiskDokument> m_viewer;
};

// A printer: the style has pictures for saving but none for printing.
QIcon printerIcon(const QPalette& palette) {
  // The parts are painted back to front: the body covers the lower edge of the paper, and the page
  // covers the lower part of the body. With a one-pixel pen a rectangle reaches one pixel past its
  // width and height, so the last page runs from y 10 to y 15, the bottom row of the 16 pixels.
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  const QColor ink = palette.color(QPalette::ButtonText);
  p.setPen(ink);
  p.setBrush(palette.color(QPalette::Base));
  p.drawRect(4, 1, 7, 5);  // the paper going in
  p.setBrush(palette.color(QPalette::Mid));
  p.drawRect(1, 6, 13, 6);  // the body
  p.setBrush(palette.color(QPalette::Base));
  p.drawRect(4, 10, 7, 5);  // the page coming out
  p.drawLine(6, 12, 9, 12);
  // The painter must be finished with the pixmap before the icon takes it; a pixmap still being
  // painted on must not be shared.
  p.end();
  return QIcon(picture);
}

}  // namespace

TfrmFysiskDokument::TfrmFysiskDokument(QWidget* parent, const QString& designName,
                                       const TFysiskDokumentVariant& variant)
    : TframeObjektMedMediaObjekter(parent, designName),
      ui(std::make_unique<Ui::TfrmFysiskDokument>()),
      m_variant(variant),
      m_topark(std::make_unique<TTopark>()) {
  // The form is just a carrier for setupUi. Adding pnlHeader and pnlBody to the layouts below
  // moves them over to the panels of the base class.
  auto* form = new QWidget(this);
  ui->setupUi(form);
  // The header goes beside the thumbnail, the rest below it.
  auto* top = new QVBoxLayout(TopRightPanel());
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(ui->pnlHeader);
  auto* client = new QVBoxLayout(ClientPanel());
  client->setContentsMargins(0, 0, 0, 0);
  client->addWidget(ui->pnlBody);
  // The carrier has given away its two panels and would otherwise show as an empty area in the
  // frame. It is hidden and not deleted, since other objects made by setupUi may still belong to
  // it.
  form->hide();
  // The page shown on "Kopier".
  m_enkeltBilde = new TframeImageEnSingleImage(ui->pnlEnkeltBilde);
  ui->pnlEnkeltBilde->layout()->addWidget(m_enkeltBilde);
  connect(this, &TfrmFysiskDokument::sideVist, this, [this](const QString& mediafilId) {
    // Before the viewer is connected the frame has no session: nothing to show yet.
    if (!m_enkeltBilde->GetDBServices()) return;
    // This slot runs inside the emit in showPage. Catching here keeps a page that cannot be read
    // from breaking off ViewObject or a page step halfway.
    try {
      m_enkeltBilde->ViewObject(mediafilId, nullptr);
    } catch (const std::exception& e) {
      ReportError(e);
    }
  });
  for (QAction* a : {ui->actNyFysisk, ui->actSlettFysisk, ui->actLagre, ui->actAngre, ui->actOppfrisk}) addAction(a);
  // The data sets must exist before the form is set up, because the bindings look them up by
  // object name as they are made.
  setUpDataSets();
  setUpForm();
}

// Defined here, where Ui::TfrmFysiskDokument and TTopark are complete types; the unique pointers
// to them could not delete them otherwise.
TfrmFysiskDokument::~TfrmFysiskDokument() { DebugWindow().Print(QStringLiteral("TfrmFysiskDokument.Destroy")); }

// The viewer is made the parent, which both owns the data set and lets DataSetByName and
// ConnectToDatabase find it. The object name is therefore a key, not a label. No session is set
// yet, so nothing may be opened at this point.
db::DataSet* TfrmFysiskDokument::makeDataSet(const char* name, const QString& sql, bool readOnly) {
  auto* ds = new db::DataSet(this);
  ds->setObjectName(QString::fromLatin1(name));
  ds->setSql(sql);
  // Posting a row applies it in the window's transaction; "Lagre" commits the whole document.
  ds->setCommitOnPost(false);
  ds->setReadOnly(readOnly);
  return ds;
}

// The search stays with direct children, so a data set of the same name inside the page frame or
// the media groups is not picked by mistake. An unknown name gives null, and the bindings use the
// result at once, so a renamed data set must be renamed at its uses as well.
db::DataSet* TfrmFysiskDokument::DataSetByName(const QString& name) const {
  return findChild<db::DataSet*>(name, Qt::FindDirectChildrenOnly);
}

void TfrmFysiskDokument::setUpDataSets() {
  // The queries of the editable sets begin with a rowid built as text from the key of the table. A
  // single key stands alone; a double key is joined with a comma, so person 7 as sender of logical
  // document 12 gets "12,7". A changed key must be changed in both the rowid and setKeyFields.
  auto* fysisk = makeDataSet(
      "dsetFysiskDokument",
      QStringLiteral("select fysisk_dokument.doknr::text as rowid, fysisk_dokument.*, mappe.navn mappe_navn "
                     "from fysisk_dokument left join mappe on fysisk_dokument.id_mappe = mappe.id "
                     "where doknr = :doknr"));
  fysisk->declareVariable(QStringLiteral("doknr"), db::DataType::Integer);
  fysisk->setUpdatingTable(QStringLiteral("fysisk_dokument"));
  fysisk->setKeyFields(QStringLiteral("DOKNR"));
  // Without the sequence the user types the number: the command for a new document then opens
  // edtDoknr for writing.
  if (m_variant.DoknrFraSekvens)
    fysisk->setSequenceField(QStringLiteral("DOKNR"), QStringLiteral("fysisk_dokument_seq"));

  auto* logisk = makeDataSet(
      "dsetLogiskDokument",
      QStringLiteral(
          "select logisk_dokument.id::text as rowid, logisk_dokument.*, dokumenttype.beskrivelse dokumenttypebeskrivelse "
          "from logisk_dokument left join dokumenttype on logisk_dokument.id_dokumenttype = dokumenttype.id "
          "where logisk_dokument.fysisk_dokument_nr = :fysisk_dokument_nr order by dato, id"));
  logisk->setUpdatingTable(QStringLiteral("logisk_dokument"));
  logisk->setKeyFields(QStringLiteral("ID"));
  logisk->setSequenceField(QStringLiteral("ID"), QStringLiteral("logisk_dokument_seq"));
  // The master's DOKNR feeds the query variable fysisk_dokument_nr, so the logical documents
  // follow the physical one without code of their own. The sets below hang on this one in the same
  // way, through its ID.
  logisk->setMaster(fysisk, {QStringLiteral("DOKNR")}, {QStringLiteral("fysisk_dokument_nr")});

  // Senders and receivers have tables of the same shape, so one query serves both, with the table
  // name filled in at each %1. NAVN comes from the join and is for display; the person is stored
  // as JURIDISK_PERSON_ID.
  auto person = [&](const char* name, const char* table) {
    const QString t = QString::fromLatin1(table);
    auto* ds = makeDataSet(name, QStringLiteral(
                                     "select %1.logisk_dokument::text || ',' || %1.juridisk_person_id::text as rowid, "
                                     "%1.*, juridisk_person.navn from %1 left join juridisk_person "
                                     "on %1.juridisk_person_id = juridisk_person.id "
                                     "where logisk_dokument = :logisk_dokument order by juridisk_person.navn")
                                     .arg(t));
    ds->setUpdatingTable(t);
    ds->setKeyFields(QStringLiteral("LOGISK_DOKUMENT;JURIDISK_PERSON_ID"));
    ds->setMaster(logisk, {QStringLiteral("ID")}, {QStringLiteral("logisk_dokument")});
    return ds;
  };
  auto* avsender = person("dsetAvsender", "avsender");
  auto* mottaker = person("dsetMottaker", "mottaker");

  auto* journal = makeDataSet(
      "dsetJournalNrForDokument",
      QStringLiteral("select logisk_dokument_id::text || ',' || journalnr as rowid, journalnr_for_dokument.* "
                     "from journalnr_for_dokument where logisk_dokument_id = :logisk_dokument_id "
                     "order by journalnr"));
  journal->setUpdatingTable(QStringLiteral("journalnr_for_dokument"));
  journal->setKeyFields(QStringLiteral("LOGISK_DOKUMENT_ID;JOURNALNR"));
  journal->setMaster(logisk, {QStringLiteral("ID")}, {QStringLiteral("logisk_dokument_id")});

  auto* sak = makeDataSet("dsetSakIDokument",
                          QStringLiteral("select sak_i_dokument.sak_i_dokument_id::text as rowid, sak_i_dokument.* "
                                         "from sak_i_dokument where logisk_dokument_id = :logisk_dokument_id "
                                         "order by sak_i_dokument_id"));
  sak->setUpdatingTable(QStringLiteral("sak_i_dokument"));
  sak->setKeyFields(QStringLiteral("SAK_I_DOKUMENT_ID"));
  sak->setSequenceField(QStringLiteral("SAK_I_DOKUMENT_ID"), QStringLiteral("sak_i_dokument_seq"));
  sak->setMaster(logisk, {QStringLiteral("ID")}, {QStringLiteral("logisk_dokument_id")});

  // For the four sets that hang on the current case row. They share the master link, so just the
  // query, the table and the keys differ; a two-part key is written with a semicolon between the
  // names.
  auto detail = [&](const char* name, const QString& sql, const char* table, const char* keys) {
    auto* ds = makeDataSet(name, sql);
    ds->setUpdatingTable(QString::fromLatin1(table));
    ds->setKeyFields(QString::fromLatin1(keys));
    ds->setMaster(sak, {QStringLiteral("SAK_I_DOKUMENT_ID")}, {QStringLiteral("sak_i_dokument_id")});
    return ds;
  };
  // The theme text is itself part of the key, so retyping a theme changes which row it is and not
  // just a text beside a number.
  auto* tema = detail(
      "dsetTemaForSakIDokument",
      QStringLiteral("select sak_i_dokument_id::text || ',' || beskrivelse as rowid, sak_i_dokument_id, beskrivelse "
                     "from tema_for_sak_i_dokument where sak_i_dokument_id = :sak_i_dokument_id order by beskrivelse"),
      "tema_for_sak_i_dokument", "SAK_I_DOKUMENT_ID;BESKRIVELSE");
  auto* arkivtype = detail(
      "dsetArkivTypeForSakIDokument",
      QStringLiteral(
          "select arkivtype_i_sak_i_dokument.sak_i_dokument_id::text || ',' || arkivtype_i_sak_i_dokument.arkivtype_id::text as rowid, "
          "arkivtype_i_sak_i_dokument.*, arkivtype.beskrivelse from arkivtype_i_sak_i_dokument "
          "left join arkivtype on arkivtype.id = arkivtype_i_sak_i_dokument.arkivtype_id "
          "where sak_i_dokument_id = :sak_i_dokument_id order by arkivtype.beskrivelse"),
      "arkivtype_i_sak_i_dokument", "SAK_I_DOKUMENT_ID;ARKIVTYPE_ID");
  auto* gjenstand =
      detail("dsetGjenstandISakIDokument",
             QStringLiteral("select gjenstand_i_sak_i_dokument.id::text as rowid, gjenstand_i_sak_i_dokument.* "
                            "from gjenstand_i_sak_i_dokument where sak_i_dokument_id = :sak_i_dokument_id order by id"),
             "gjenstand_i_sak_i_dokument", "ID");
  gjenstand->setSequenceField(QStringLiteral("ID"), QStringLiteral("gjenstand_i_sak_i_dokument_seq"));
  // The variant switch fills both placeholders together: with it the query selects gnr and sorts
  // by kommunenavn, gnavn, gnr; without it the column is absent and the sorting is by gnavn.
  // setUpGrids tests the same switch before adding a GNR column, and the two must stay in step.
  auto* sted = detail(
      "dsetStedForSakIDokument",
      QStringLiteral(
          "select sted_for_sak_i_dokument.sak_i_dokument_id::text || ',' || sted_for_sak_i_dokument.id_sted::text as rowid, "
          "sted_for_sak_i_dokument.*, gnavn, kommunenavn%1 from sted_for_sak_i_dokument "
          "left join admsted1 on admsted1.id_sted = sted_for_sak_i_dokument.id_sted "
          "where sak_i_dokument_id = :sak_i_dokument_id %2")
          .arg(m_variant.StedMedGnr ? QStringLiteral(", gnr") : QString(),
               m_variant.StedMedGnr ? QStringLiteral("order by kommunenavn, gnavn, gnr")
                                    : QStringLiteral("order by gnavn")),
      "sted_for_sak_i_dokument", "SAK_I_DOKUMENT_ID;ID_STED");

  // The lists the lookups read.
  auto* personer = makeDataSet("dsetPerson", QStringLiteral("select id, navn from person order by navn"), true);
  auto* dokumenttyper = makeDataSet("qryDokumentType",
                                    QStringLiteral("select id, beskrivelse from dokumenttype order by beskrivelse"),
                                    true);
  auto* hendelser = makeDataSet("dsetHendelse", QStringLiteral("select * from hendelse order by beskrivelse"), true);
  auto* arkivtyper = makeDataSet("dsetArkivType", QStringLiteral("select * from arkivtype order by beskrivelse"), true);
  // The query comes from the variant. fillLookups needs an ID column in it, and a column named as
  // OppbevaringsstedFelt says.
  makeDataSet("dsetOppbevaringssted", m_variant.OppbevaringsstedSql, true);
  // Joining text with null gives null in SQL, so coalesce wraps the dash together with the
  // description. Case 12 with the event "Funn" reads "12 – Funn", and a case without event reads
  // just "12".
  makeDataSet(
      "dsetSaker",
      QStringLiteral(
          "select sak.id, sak.id_hendelse, sak.id::text || coalesce(' – ' || hendelse.beskrivelse, '') as tekst "
          "from sak left join hendelse on hendelse.id = sak.id_hendelse order by sak.id"),
      true);
  // This set has no master link; ViewObject sets both variables and opens it. A row is a copy and
  // not a page: a page stored in two formats gives two rows, and stepping through the pages visits
  // both.
  auto* sider = makeDataSet("dsetSideKopi",
                            QStringLiteral(
                                "select mediafil_id, sidenr, format, dokumentkopi_frimerke, contentlength, "
                                "billedpunkter_horisontalt, billedpunkter_vertikalt, er_default, er_sort_hvitt "
                                "from v_dokument_sidekopi where tabell_id = :tabell_id and doknr = :doknr "
                                "order by sidenr, format"),
                            true);
  sider->declareVariable(QStringLiteral("tabell_id"), db::DataType::Integer);
  sider->declareVariable(QStringLiteral("doknr"), db::DataType::Integer);

  // A lookup field finds the name in the list by the number stored in the row, so a grid can show
  // lookup_dokumenttype while ID_DOKUMENTTYPE is what is saved. The lists must be open and fully
  // read for this to find the names.
  logisk->addLookupField(QStringLiteral("lookup_dokumenttype"), QStringLiteral("ID_DOKUMENTTYPE"), dokumenttyper,
                         QStringLiteral("ID"), QStringLiteral("BESKRIVELSE"));
  logisk->addLookupField(QStringLiteral("lookup_regperson"), QStringLiteral("ID_REGISTRERINGSSIGNATUR"), personer,
                         QStringLiteral("ID"), QStringLiteral("NAVN"));
  sak->addLookupField(QStringLiteral("HendelsesBeskrivelse"), QStringLiteral("HENDELSE_ID"), hendelser,
                      QStringLiteral("ID"), QStringLiteral("BESKRIVELSE"));
  arkivtype->addLookupField(QStringLiteral("ArkivTypeNavn"), QStringLiteral("ARKIVTYPE_ID"), arkivtyper,
                            QStringLiteral("ID"), QStringLiteral("BESKRIVELSE"));

  // A new logical document: registered today, certain, no enclosure.
  logisk->hooks().onNewRecord = [this](db::DataSet& ds) {
    // The time is set to midnight, so the field holds a plain day.
    ds.fieldByName(QStringLiteral("REGISTRERINGSDATO")).setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    // The flags are the texts "0" and "1", the same values bindFlag reads and writes.
    ds.fieldByName(QStringLiteral("USIKKER")).setValue(QStringLiteral("0"));
    ds.fieldByName(QStringLiteral("ER_VEDLEGG")).setValue(QStringLiteral("0"));
    // ER_KOPI is touched under the same switch that shows chkErKopi and chooses
    // ToparkApplyLogiskDokumentA below; the three belong together.
    if (m_variant.TittelOgKopi) ds.fieldByName(QStringLiteral("ER_KOPI")).setValue(QStringLiteral("0"));
    // The second viewer's registrars start a new document with its date.
    if (m_variant.FokusDatoVedNy) ui->dteDato->setFocus();
  };
  // Opening ends on the first record as a move does, with the details read: the page count and
  // the media groups are read then, once, not also as the open begins.
  fysisk->hooks().afterScroll = [this](db::DataSet&) { afterScrollFysisk(); };

  // Each row goes to the package through its operation, its new parents first.
  TTopark* t = m_topark.get();
  // Wraps a package operation for use as an apply handler. The inner handler is made once, when
  // the data set is set up; the returned function runs at each applied row and passes on the
  // result and the new row id.
  auto handler = [this, t](TToparkApplyRecord operation) {
    auto inner = ToparkApplyRecordHandler(t, operation);
    return [this, inner](db::DataSet& ds, db::ApplyAction action, QString& newRowId) {
      // Just an insert needs this: a row being updated or deleted is already stored, and its
      // parent with it.
      if (action == db::ApplyAction::Insert) saveParentsOf(&ds);
      return inner(ds, action, newRowId);
    };
  };
  fysisk->setApplyRecordHandler(handler(ToparkApplyFysiskDokument));
  // The switch that shows the title and the copy flag also decides which operation receives the
  // row.
  logisk->setApplyRecordHandler(
      handler(m_variant.TittelOgKopi ? ToparkApplyLogiskDokumentA : ToparkApplyLogiskDokument));
  avsender->setApplyRecordHandler(handler(ToparkApplyAvsender));
  mottaker->setApplyRecordHandler(handler(ToparkApplyMottaker));
  journal->setApplyRecordHandler(handler(ToparkApplyJournalnrForDokument));
  sak->setApplyRecordHandler(handler(ToparkApplySakIDokument));
  tema->setApplyRecordHandler(handler(ToparkApplyTemaForSakIDokument));
  arkivtype->setApplyRecordHandler(handler(ToparkApplyArkivtypeISakIDokument));
  gjenstand->setApplyRecordHandler(handler(ToparkApplyGjenstandISakIDokument));
  sted->setApplyRecordHandler(handler(ToparkApplyStedForSakIDokument));

  // The journal numbers are saved, and asked about, like the rest.
  m_saveOrder = {fysisk, logisk, avsender, mottaker, journal, sak, tema, arkivtype, gjenstand, sted};
}

void TfrmFysiskDokument::saveParentsOf(db::DataSet* ds) {
  // A new child needs its parents in the database: the case for its themes, places, types and
  // numbers, the logical document for its senders, receivers, journal numbers and cases, the
  // physical document for its logical documents.
  db::DataSet* parent = ds->master();
  // The physical document has no master, which ends the climb. A parent in Browse is stored
  // already.
  if (!parent || !editing(parent)) return;
  // Posting the parent runs its own apply handler, which calls this method again one level up. A
  // new theme in a new case of a new logical document thus arrives in the order logical document,
  // case, theme. A parent in Edit already has its key in the database, so its open changes can
  // wait for SaveChanges.
  if (parent->state() == DataSetState::Insert) parent->post();
}

void TfrmFysiskDokument::setUpForm() {
  // Header and logical documents.
  m_links.push_back(std::make_unique<TOxaFieldLinks>(DataSetByName(QStringLiteral("dsetFysiskDokument")), this));
  // The pointer stays good when m_links grows, since the vector moves the unique pointers and not
  // the objects they own.
  TOxaFieldLinks* fysisk = m_links.back().get();
  fysisk->link(ui->edtDoknr, QStringLiteral("DOKNR"));
  fysisk->link(ui->edtMappe, QStringLiteral("MAPPE_NAVN"));
  // The folder name comes from the join with mappe and is no column of fysisk_dokument, so it is
  // shown but not typed.
  ui->edtMappe->setReadOnly(true);
  // The number of a stored document is its key: typed only for a new one (second viewer).
  ui->edtDoknr->setReadOnly(true);
  bindLookup(ui->cboOppbevaringssted, DataSetByName(QStringLiteral("dsetFysiskDokument")),
             QStringLiteral("ID_OPPBEVARINGSSTED"));

  db::DataSet* logisk = DataSetByName(QStringLiteral("dsetLogiskDokument"));
  m_links.push_back(std::make_unique<TOxaFieldLinks>(logisk, this));
  TOxaFieldLinks* l = m_links.back().get();
  l->link(ui->edtId, QStringLiteral("ID"));
  ui->edtId->setReadOnly(true);
  l->link(ui->dteDato, QStringLiteral("DATO"));
  l->link(ui->dteFradato, QStringLiteral("FRADATO"));
  l->link(ui->dteTildato, QStringLiteral("TILDATO"));
  l->link(ui->memMerknad, QStringLiteral("MERKNAD"));
  l->link(ui->dteRegDato, QStringLiteral("REGISTRERINGSDATO"));
  l->link(ui->edtSidehenv, QStringLiteral("SIDE_HENVISNING"));
  l->link(ui->edtKartnr, QStringLiteral("KARTNR"));
  l->link(ui->dteKorrekturDato, QStringLiteral("KORREKTURDATO"));
  l->link(ui->dteFagligKorrekturDato, QStringLiteral("FAGLIG_KORREKTURDATO"));
  bindLookup(ui->cboDokumentType, logisk, QStringLiteral("ID_DOKUMENTTYPE"));
  bindLookup(ui->cboRegistreringssignatur, logisk, QStringLiteral("ID_REGISTRERINGSSIGNATUR"));
  bindLookup(ui->cboKorrekturPerson, logisk, QStringLiteral("ID_KORREKTURPERSON"));
  bindLookup(ui->cboFagligKorrekturPerson, logisk, QStringLiteral("ID_FAGLIG_KORREKTURPERSON"));
  bindFlag(ui->chkErVedlegg, logisk, QStringLiteral("ER_VEDLEGG"));
  bindFlag(ui->chkUsikker, logisk, QStringLiteral("USIKKER"));
  if (m_variant.TittelOgKopi) {
    l->link(ui->edtTittel, QStringLiteral("TITTEL"));
    bindFlag(ui->chkErKopi, logisk, QStringLiteral("ER_KOPI"));
  } else {
    ui->lblTittel->hide();
    ui->edtTittel->hide();
    ui->chkErKopi->hide();
  }
  db::DataSet* sak = DataSetByName(QStringLiteral("dsetSakIDokument"));
  bindLookup(ui->cboSak, sak, QStringLiteral("SAK_ID"));
  bindLookup(ui->cboArkivtype, DataSetByName(QStringLiteral("dsetArkivTypeForSakIDokument")),
             QStringLiteral("ARKIVTYPE_ID"));
  // A case picked for the document brings its event along.
  connect(ui->cboSak, qOverload<int>(&QComboBox::activated), this, [this, sak](int index) {
    // bindLookup connected its slot to the same signal earlier, and Qt calls slots in the order
    // they were connected. By now SAK_ID is set and the row is in Edit or Insert; if the edit was
    // refused the row is still in Browse, and the event is left as it was.
    if (index < 0 || !editing(sak)) return;
    run([&] {
      const QVariant hendelse = DataSetByName(QStringLiteral("dsetSaker"))
                                    ->lookup(QStringLiteral("ID"), {ui->cboSak->itemData(index)},
                                             QStringLiteral("ID_HENDELSE"));
      sak->fieldByName(QStringLiteral("HENDELSE_ID")).setValue(hendelse);
    });
  });

  ui->grpAvsendere->setTitle(m_variant.SendereTittel);
  // ConnectToDatabase shows or hides these by mayEditRestricted, since the user is not known
  // before there is a session. The two group boxes take the controls inside them along.
  m_restricted = {ui->lblRegistreringssignatur, ui->cboRegistreringssignatur, ui->grpKorrektur, ui->grpFagligKorrektur,
                  ui->chkUsikker};

  // The tool bar of the document.
  connect(ui->actLagre, &QAction::triggered, this, [this] { run([this] { SaveChanges(); }); });
  connect(ui->actAngre, &QAction::triggered, this, [this] { run([this] { discardAll(); }); });
  connect(ui->actOppfrisk, &QAction::triggered, this, [this] { run([this] { refreshDocument(); }); });
  connect(ui->actNyFysisk, &QAction::triggered, this, [this] {
    run([this] {
      // The question comes before the insert moves the data set off its row. An exception out of
      // it ends the command, and the document shown stays.
      AskSaveIfModified();
      db::DataSet* f = DataSetByName(QStringLiteral("dsetFysiskDokument"));
      f->insert();
      // Where no sequence gives the number it must be typed. ViewObject locks the field again when
      // a document is next read.
      if (!m_variant.DoknrFraSekvens) {
        ui->edtDoknr->setReadOnly(false);
        ui->edtDoknr->setFocus();
      }
    });
  });
  connect(ui->actSlettFysisk, &QAction::triggered, this, [this] {
    run([this] {
      db::DataSet* f = DataSetByName(QStringLiteral("dsetFysiskDokument"));
      // Without a row there is nothing to ask about, so the command ends before a delete
      // transaction is begun.
      if (!f->active() || f->isEmpty()) return;
      // The deletion is committed alone: what else the window held is the user's to save or not.
      DeleteInOwnTransaction(
          SaveQuestion(), QString(), [f] { f->deleteRecord(); }, [this] { SaveChanges(); });
      // Reads the page count and the media groups again for what is left. With no document left
      // CurrentDoknr gives 0, the count goes blank and the media groups get an empty key.
      afterScrollFysisk();
      updateActions();
    });
  });
  // The files-to-server windows, for one document and for many: the second viewer's, and the
  // first's for the archive's editors (known once the viewer is connected).
  ui->actFilerTilServer->setVisible(m_variant.FilerTilServer);
  ui->actMangeTilServer->setVisible(m_variant.FilerTilServer);
  // The windows work on the document table the pages hang on, in the viewer's archive.
  connect(ui->actFilerTilServer, &QAction::triggered, this,
          [this] { run([this] { ShowFilerTilServer(GetDBServices(), m_pageTable); }); });
  // The services and m_pageTable are read when the command runs and not when it is connected;
  // ConnectToDatabase sets the table later than this.
  connect(ui->actMangeTilServer, &QAction::triggered, this,
          [this] { run([this] { ShowMultipleFilerTilServer(GetDBServices(), m_pageTable); }); });
  connect(ui->actLagreAlleSider, &QAction::triggered, this, [this] { run([this] { lagreAlleSider(); }); });
  connect(ui->actSkrivUtAlleSider, &QAction::triggered, this, [this] { run([this] { skrivUtAlleSider(); }); });
  connect(ui->btnVisStedvelger, &QPushButton::clicked, this, [this] { run([this] { visStedvelger(); }); });
  ui->btnLagreAlleSider->setDefaultAction(ui->actLagreAlleSider);
  ui->btnSkrivUtAlleSider->setDefaultAction(ui->actSkrivUtAlleSider);
  // Both are called "Alle sider"; their pictures tell saving from printing.
  ui->actLagreAlleSider->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  ui->actSkrivUtAlleSider->setIcon(printerIcon(palette()));
  for (QToolButton* button : {ui->btnLagreAlleSider, ui->btnSkrivUtAlleSider})
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

  // The first argument chooses senders or receivers. The second asks for a new row: false here, so
  // the search starts from the current row, while the Insert buttons in setUpGrids pass true.
  connect(ui->btnSokAvsender, &QToolButton::clicked, this, [this] { run([this] { PersonSok(true, false); }); });
  connect(ui->btnSokMottaker, &QToolButton::clicked, this, [this] { run([this] { PersonSok(false, false); }); });

  // The filter value is stored as the item's data, where VersionFilter reads it back; the text is
  // for display.
  for (const auto& [tekst, filter] : ToparkVersjonsfiltre()) ui->cboVersjon->addItem(tekst, filter);
  ui->cboVersjon->setCurrentIndex(0);

  // The first visit to the copies tab for a document blanks the page frame, so a page of the
  // former document does not linger. showPage sets m_pageShown, so later visits leave the chosen
  // page alone until ViewObject clears the flag.
  connect(ui->pgcDokument, &QTabWidget::currentChanged, this, [this](int) {
    if (ui->pgcDokument->currentWidget() == ui->tabKopier && !m_pageShown) {
      DebugWindow().Print(QStringLiteral("Blanker sidevisning"));
      showPage(QStringLiteral("0"));
    }
  });
  setUpGrids();
}

void TfrmFysiskDokument::setUpGrids() {
  // Ties a grid and its navigator to a data set. The column texts are given as pairs of field and
  // caption, and a field named here must exist in the query or be added as a lookup field.
  auto bind = [this](widgets::DataGrid* grid, widgets::DataNavigator* nav, const char* dsName,
                     const QList<std::pair<QString, QString>>& columns, bool editable) {
    db::DataSet* ds = DataSetByName(QString::fromLatin1(dsName));
    grid->setDataSet(ds);
    grid->beginUpdate();
    grid->clearColumns();
    for (const auto& [field, caption] : columns) {
      const int c = grid->addColumn(widgets::GridColumnKind::Text, field);
      grid->setColumnCaption(c, caption);
    }
    grid->endUpdate();
    grid->setEditable(editable);
    connect(grid, &widgets::DataGrid::writeRefused, this,
            [](const QString& message) { ReportError(Exception(message)); });
    if (nav) {
      nav->setDataSet(ds);
      nav->setVisibleButtons({widgets::DataNavigator::Insert, widgets::DataNavigator::Delete,
                              widgets::DataNavigator::Post, widgets::DataNavigator::Cancel,
                              widgets::DataNavigator::Refresh});
      // The navigator hands its commands to run, so a refused post or delete is reported like a
      // tool bar command, and the buttons are updated afterwards.
      nav->setRunner([this](const std::function<void()>& command) { run(command); });
    }
  };
  bind(ui->grdLogisk, ui->navLogisk, "dsetLogiskDokument",
       {{QStringLiteral("DATO"), QStringLiteral("Dato")},
        {QStringLiteral("lookup_dokumenttype"), QStringLiteral("Dokumenttype")}},
       false);
  bind(ui->grdJournalnr, ui->navJournalnr, "dsetJournalNrForDokument",
       {{QStringLiteral("JOURNALNR"), QStringLiteral("Journalnr")}}, true);
  // The name cells take a typed name, which the person search looks up as the cell is left.
  bind(ui->grdAvsender, ui->navAvsender, "dsetAvsender", {{QStringLiteral("NAVN"), QStringLiteral("Navn")}}, true);
  bind(ui->grdMottaker, ui->navMottaker, "dsetMottaker", {{QStringLiteral("NAVN"), QStringLiteral("Navn")}}, true);
  setUpPersonSearch();
  QList<std::pair<QString, QString>> sakColumns{{QStringLiteral("HendelsesBeskrivelse"), QStringLiteral("Hendelse")}};
  if (m_variant.SakMedNummer)
    sakColumns << std::pair{QStringLiteral("SAK_ID"), QStringLiteral("SaksNr")}
               << std::pair{QStringLiteral("HENDELSE_ID"), QStringLiteral("HendelseID")};
  // The case grid is not editable: the case is picked in cboSak, which also sets the event. Typing
  // in a cell would change one without the other.
  bind(ui->grdSak, ui->navSak, "dsetSakIDokument", sakColumns, false);
  // Column 0 is the event in both variants, as the number columns are appended after it.
  ui->grdSak->setColumnWidth(0, 200);
  bind(ui->grdTema, ui->navTema, "dsetTemaForSakIDokument", {{QStringLiteral("BESKRIVELSE"), QStringLiteral("Tema")}},
       true);
  bind(ui->grdArkivtype, ui->navArkivtype, "dsetArkivTypeForSakIDokument",
       {{QStringLiteral("ArkivTypeNavn"), QStringLiteral("Arkivtype")},
        {QStringLiteral("ANTALL"), QStringLiteral("Antall")}},
       true);
  QList<std::pair<QString, QString>> stedColumns{{QStringLiteral("GNAVN"), QStringLiteral("Gårdsnavn")},
                                                 {QStringLiteral("KOMMUNENAVN"), QStringLiteral("Kommune")}};
  // The field exists in the result just when the variant's query selects it, so the column depends
  // on the same switch.
  if (m_variant.StedMedGnr) stedColumns << std::pair{QStringLiteral("GNR"), QStringLiteral("GNr")};
  bind(ui->grdSted, ui->navSted, "dsetStedForSakIDokument", stedColumns, false);
  bind(ui->grdGjenstand, ui->navGjenstand, "dsetGjenstandISakIDokument",
       {{QStringLiteral("MUSEUMSNR_FRA"), QStringLiteral("Fra")},
        {QStringLiteral("MUSEUMSNR_TIL"), QStringLiteral("Til")}},
       true);
  // Places come from the place picker only.
  ui->navSted->setVisibleButtons({widgets::DataNavigator::Delete, widgets::DataNavigator::Post,
                                  widgets::DataNavigator::Cancel, widgets::DataNavigator::Refresh});
  // A new sender or receiver is found by the person search.
  for (const auto& side : {std::pair{ui->navAvsender, true}, std::pair{ui->navMottaker, false}}) {
    // Named copies, not a structured binding: the clang that runs the Qt checks cannot capture one.
    auto* const nav = side.first;
    const bool avsender = side.second;
    // Cuts the link from the Insert button to the navigator itself and leaves other receivers
    // alone. Otherwise a click would insert a blank row as well as start the person search
    // connected below.
    disconnect(nav->button(widgets::DataNavigator::Insert), nullptr, nav, nullptr);
    connect(nav->button(widgets::DataNavigator::Insert), &QToolButton::clicked, this,
            [this, avsender] { run([this, avsender] { PersonSok(avsender, true); }); });
  }

  // The page list: thumbnail, page, format.
  widgets::DataGrid* pages = ui->grdSideKopi;
  pages->setDataSet(DataSetByName(QStringLiteral("dsetSideKopi")));
  pages->beginUpdate();
  pages->clearColumns();
  const int thumb = pages->addColumn(widgets::GridColumnKind::Graphic, QStringLiteral("DOKUMENTKOPI_FRIMERKE"));
  pages->setColumnCaption(thumb, QStringLiteral("Frimerke"));
  pages->setColumnWidth(thumb, 56);
  pages->setColumnCaption(pages->addColumn(widgets::GridColumnKind::Text, QStringLiteral("SIDENR")),
                          QStringLiteral("Side"));
  pages->setColumnCaption(pages->addColumn(widgets::GridColumnKind::Text, QStringLiteral("FORMAT")),
                          QStringLiteral("Format"));
  pages->endUpdate();
  pages->setEditable(false);
  connect(pages->view(), &QAbstractItemView::doubleClicked, this, [this] {
    run([this] {
      db::DataSet* s = DataSetByName(QStringLiteral("dsetSideKopi"));
      // A row can lack a mediafil id, and showPage needs one, so a null is answered with the same
      // message as an empty list.
      if (!s->active() || s->isEmpty() || s->fieldByName(QStringLiteral("MEDIAFIL_ID")).isNull()) {
        ShowMessage(QStringLiteral("Ingen valgt side å vise."));
        return;
      }
      showPage(s->fieldByName(QStringLiteral("MEDIAFIL_ID")).asString());
    });
  });
  // The inspector shows the current page row.
  auto inspect = [this] {
    // The rows are cleared before the test for an empty list, so closing the list or opening a
    // document without pages leaves no details of the former page behind.
    ui->inspSideKopi->clearRows();
    db::DataSet* s = DataSetByName(QStringLiteral("dsetSideKopi"));
    if (!s->active() || s->isEmpty()) return;
    const std::pair<const char*, const char*> rows[] = {{"MEDIAFIL_ID", "Mediafil"},
                                                        {"SIDENR", "Side"},
                                                        {"FORMAT", "Format"},
                                                        {"BILLEDPUNKTER_HORISONTALT", "Bredde"},
                                                        {"BILLEDPUNKTER_VERTIKALT", "Høyde"},
                                                        {"CONTENTLENGTH", "Frimerke, byte"}};
    for (const auto& [field, caption] : rows) {
      auto* row = new widgets::PropertyGridRow();
      // Captions are read as UTF-8 because "Høyde" has a letter outside ASCII; the field names are
      // plain ASCII, so Latin-1 is enough for them.
      row->setCaption(QString::fromUtf8(caption));
      row->setText(s->fieldByName(QString::fromLatin1(field)).asString());
      ui->inspSideKopi->addRow(row);
    }
    // The copy the page is shown, saved and printed as by default.
    auto* standard = new widgets::PropertyGridRow();
    standard->setCaption(QStringLiteral("Standardkopi"));
    standard->setText(s->fieldByName(QStringLiteral("ER_DEFAULT")).value().toBool() ? QStringLiteral("Ja")
                                                                                    : QStringLiteral("Nei"));
    ui->inspSideKopi->addRow(standard);
  };
  connect(DataSetByName(QStringLiteral("dsetSideKopi")), &db::DataSet::currentChanged, this, inspect);
  connect(DataSetByName(QStringLiteral("dsetSideKopi")), &db::DataSet::reset, this, inspect);
}

// Runs show whenever the data set's row, contents or state change. While ViewObject holds the
// bindings a signal just marks them stale, and the release then runs the functions in m_binds
// once, however many signals came. The control is the receiver of the connections, so they end
// with it.
void TfrmFysiskDokument::followRecord(QWidget* control, db::DataSet* ds, const std::function<void()>& show) {
  m_binds.push_back(show);
  const auto follow = [this, show] {
    if (m_bindsHeld) m_bindsStale = true;
    else show();
  };
  connect(ds, &db::DataSet::reset, control, follow);
  connect(ds, &db::DataSet::currentChanged, control, follow);
  connect(ds, &db::DataSet::recordChanged, control, follow);
  connect(ds, &db::DataSet::stateChanged, control, follow);
}

// Shows a number field as a choice in a list and writes the user's choice back. The items come
// later, from fillLookups, and their data must be the id as a 64-bit integer, which is the form
// findData is asked for.
void TfrmFysiskDokument::bindLookup(QComboBox* combo, db::DataSet* ds, const QString& field) {
  combo->setEditable(false);
  auto show = [combo, ds, field] {
    const bool has = ds->active() && !ds->isEmpty();
    const QVariant v = has ? ds->fieldByName(field).value() : QVariant();
    const QSignalBlocker block(combo);
    // A null field gives index -1, an empty combo. So does an id that is not in the list, but the
    // row keeps its number: showing does not write.
    combo->setCurrentIndex(v.isNull() ? -1 : combo->findData(v.toLongLong()));
    combo->setEnabled(has);
  };
  followRecord(combo, ds, show);
  // activated is sent for a choice by the user and not for setCurrentIndex, so following the
  // record cannot come back as an edit.
  connect(combo, qOverload<int>(&QComboBox::activated), this, [this, combo, ds, field, show](int index) {
    try {
      RunWithRefusalInWords([&] {
        if (!ds->active()) return;
        // A row in Browse must be opened for editing before a field is set. A new row is in Insert
        // already and stays there.
        if (ds->state() == DataSetState::Browse) ds->edit();
        ds->fieldByName(field).setValue(index < 0 ? QVariant() : combo->itemData(index));
      });
    } catch (const EAbort&) {
      // The combo already stands on the refused choice, so it is set back to what the field holds.
      // EAbort means a quiet stop, hence no message here, unlike the branch below.
      show();
    } catch (const std::exception& e) {
      ReportError(e);
      show();
    }
    updateActions();
  });
  combo->setProperty("oxaLookupField", field);
}

// Shows a text flag as a check box: "1" is checked, while "0", null and other texts are unchecked.
// Ticking the box writes "1" or "0" back.
void TfrmFysiskDokument::bindFlag(QCheckBox* box, db::DataSet* ds, const QString& field) {
  auto show = [box, ds, field] {
    const bool has = ds->active() && !ds->isEmpty();
    // toggled is also sent when code changes the box. Without the blocker, moving from a record
    // with "0" to one with "1" would count as a click and put the new record into Edit.
    const QSignalBlocker block(box);
    box->setChecked(has && ds->fieldByName(field).asString() == QLatin1String("1"));
    box->setEnabled(has);
  };
  followRecord(box, ds, show);
  connect(box, &QCheckBox::toggled, this, [ds, field, show](bool on) {
    try {
      RunWithRefusalInWords([&] {
        // The slot runs for a change by the user, and with no row there is no field to write to.
        if (!ds->active() || ds->isEmpty()) return;
        if (ds->state() == DataSetState::Browse) ds->edit();
        ds->fieldByName(field).setValue(on ? QStringLiteral("1") : QStringLiteral("0"));
      });
    } catch (const std::exception& e) {
      ReportError(e);
      show();
    }
  });
}

void TfrmFysiskDokument::fillLookups() {
  auto fill = [this](QComboBox* combo, const char* dsName, const QString& textField) {
    db::DataSet* ds = DataSetByName(QString::fromLatin1(dsName));
    // Clearing and refilling must not look like a choice. A non-editable combo normally moves to
    // its first entry when filled, so afterwards it does not show the record's value until the
    // bindings have run again; the ViewObject call in refreshDocument brings that about.
    const QSignalBlocker block(combo);
    combo->clear();
    for (int r = 0;; ++r) {
      // Rows are fetched as the loop reaches the end of those loaded. With 100 of 150 rows loaded,
      // r = 100 fetches the last 50 and goes on; at r = 150 there is nothing more to fetch and the
      // loop ends. An empty list breaks off at r = 0.
      if (r >= ds->recordCount() && (ds->allFetched() || ds->fetchMore(100) == 0)) break;
      // The fields are looked up once a row is known to exist, so an empty list is done without
      // touching them.
      const int id = ds->findField(QStringLiteral("ID"))->index();
      const int text = ds->findField(textField)->index();
      combo->addItem(ds->textAt(r, text), ds->valueAt(r, id).toLongLong());
    }
  };
  fill(ui->cboOppbevaringssted, "dsetOppbevaringssted", m_variant.OppbevaringsstedFelt);
  fill(ui->cboDokumentType, "qryDokumentType", QStringLiteral("BESKRIVELSE"));
  fill(ui->cboRegistreringssignatur, "dsetPerson", QStringLiteral("NAVN"));
  fill(ui->cboKorrekturPerson, "dsetPerson", QStringLiteral("NAVN"));
  fill(ui->cboFagligKorrekturPerson, "dsetPerson", QStringLiteral("NAVN"));
  fill(ui->cboSak, "dsetSaker", QStringLiteral("TEKST"));
  fill(ui->cboArkivtype, "dsetArkivType", QStringLiteral("BESKRIVELSE"));
}

// Answers by one of two rules, chosen by the variant: the user has the editor role, or the user is
// logged on as the owner of the table's schema. For a table "arkiv.fysisk_dokument" the user
// "ARKIV" passes, since case is ignored. Without services or without a table name the answer is
// false.
bool TfrmFysiskDokument::mayEditRestricted() {
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  if (!services) return false;
  if (m_variant.RedigererRolle) return services->IsRoleEnabled(ArkivRedaktorRolle());
  const QString qualified = MetaTable() ? MetaTable()->GetSchemaQualifiedName() : QString();
  const QString schema = qualified.section(QLatin1Char('.'), 0, 0);
  return !schema.isEmpty() && services->GetLogonUsername().compare(schema, Qt::CaseInsensitive) == 0;
}

// Gives the parts built by the constructor their session and reads the lookup lists. The order
// matters: the schema is set before a query runs, the session before a data set opens, and the
// lists are read before the combos are filled from them.
void TfrmFysiskDokument::ConnectToDatabase() {
  const auto services = std::dynamic_pointer_cast<IOxaOracleDOADBServices>(GetDBServices());
  OXA_ASSERT_MSG(services != nullptr,
                 QStringLiteral("TfrmFysiskDokument.ConnectToDatabase: mangler databasetjenester"));
  TframeObjektMedMediaObjekter::ConnectToDatabase();
  // The archive's tables and its package are named without schema, as the archive's own session
  // names them: the window's session works in the table's schema.
  const QString qualified = MetaTable() ? MetaTable()->GetSchemaQualifiedName() : QString();
  if (qualified.contains(QLatin1Char('.'))) {
    const QString schema = qualified.section(QLatin1Char('.'), 0, 0);
    if (services->GetSession()->currentSchema().compare(schema, Qt::CaseInsensitive) != 0)
      services->SetCurrentSchema(schema);
  }
  // The package, the data sets and the media groups share one session, so what they write lies in
  // one transaction and a single commit in SaveChanges covers it.
  m_topark->SetSession(services->GetSession());
  // The empty name matches any name, so a data set made later with makeDataSet gets its session
  // here without being listed.
  for (db::DataSet* ds : findChildren<db::DataSet*>(QString(), Qt::FindDirectChildrenOnly))
    ds->setSession(services->GetSession());
  const bool restricted = mayEditRestricted();
  for (QWidget* w : m_restricted) w->setVisible(restricted);
  // The first viewer offers the files-to-server windows to the archive's editors; the second
  // to everyone who may open it.
  const bool filerTilServer = m_variant.FilerTilServer || services->IsRoleEnabled(ArkivRedaktorRolle());
  ui->actFilerTilServer->setVisible(filerTilServer);
  ui->actMangeTilServer->setVisible(filerTilServer);
  // The pages hang on the document table of the viewer's own archive, whichever of its tables
  // (the documents, or a view of them) the viewer was opened for.
  m_pageTable = MetaTable();
  if (MetaTable() && !MetaTable()->SKJEMA().isEmpty())
    if (TOxaMetaData_Table* documents = MetaTable()->GetMetaData()->FindTableByName(QStringLiteral("FYSISK_DOKUMENT"),
                                                                                    MetaTable()->SKJEMA()))
      m_pageTable = documents;
  // ViewObject passes this id to the page list, which selects the copies by table as well as by
  // document number. Without a table the id is 0.
  m_pageTableId = m_pageTable ? m_pageTable->TABELL_ID() : 0;
  for (const char* name :
       {"dsetPerson", "qryDokumentType", "dsetHendelse", "dsetArkivType", "dsetOppbevaringssted", "dsetSaker"}) {
    db::DataSet* ds = DataSetByName(QString::fromLatin1(name));
    ds->open();
    // The lookup fields and the combos search the whole list; a part read later would leave names
    // blank until then.
    ds->fetchAll();
  }
  fillLookups();
  // The archive's operations on the viewer's table, for the search window's menu of its rows (the
  // packages attach them by name as well, for windows opened before any viewer).
  if (MetaTable() && MetaTable()->GetMetaData() && MetaTable()->GetMetaData()->GetOperationSystem())
    RegisterToparkOperations(MetaTable()->GetMetaData()->GetOperationSystem().get(), MetaTable());
  // The page frame and the media groups work on the window's session, as the viewer does.
  m_enkeltBilde->Init(services, std::make_shared<TSideBrowser>(this));
  // The media groups are made once and kept if the viewer is connected again; the steps above are
  // simply repeated.
  if (!m_mediagrupper)
    m_mediagrupper = LagMediaGruppeEnhetForMediakort(ui->pnlMediaGruppe, services, MetaTable(), this);
  ui->pgcDokument->setCurrentWidget(ui->tabDokument);
  // Set last, so an exception in a step above leaves the viewer not marked as connected.
  m_connected = true;
}

// Brings what is computed outside the data sets in line with the current document. The data set
// calls it as it moves; saving and deleting call it too, since the number of pages or the document
// itself may have changed.
void TfrmFysiskDokument::afterScrollFysisk() {
  const qint64 doknr = CurrentDoknr();
  if (doknr <= 0) {
    m_pageCount.clear();
  } else {
    try {
      // The result is taken as a double and rounded to a whole number, so a count returned as 12.0
      // shows as "12".
      m_pageCount = QString::number(qRound64(m_topark->BeregnAntallSider(doknr).toDouble()));
    } catch (const std::exception&) {
      // A count that fails must not keep the document from opening, so the error ends here as a
      // question mark and the rest of the form goes on.
      m_pageCount = QStringLiteral("?");
    }
  }
  ui->edtSider->setText(m_pageCount);
  // The media groups follow the document (a number without a document shows none).
  if (m_mediagrupper) m_mediagrupper->VisMediaGrupper(doknr > 0 ? QString::number(doknr) : QString());
  updateActions();
}

// Gives 0 when the set is closed or empty. Callers test for a number above 0, which makes this the
// single measure of whether there is a document.
qint64 TfrmFysiskDokument::CurrentDoknr() const {
  db::DataSet* f = DataSetByName(QStringLiteral("dsetFysiskDokument"));
  if (!f || !f->active()) return 0;
  if (f->isEmpty()) return 0;
  return f->fieldByName(QStringLiteral("DOKNR")).asInteger();
}

bool TfrmFysiskDokument::DocumentExists() const { return CurrentDoknr() > 0; }
QString TfrmFysiskDokument::PageCountText() const { return m_pageCount; }

void TfrmFysiskDokument::GetCurrentObjectID(QString& id) {
  const qint64 doknr = CurrentDoknr();
  id = doknr > 0 ? QString::number(doknr) : QString();
}

bool TfrmFysiskDokument::HasCurrentObject() { return CurrentDoknr() > 0; }

// Reads a document into the form and, when the argument asks for it, opens it on a page. The
// number is parsed first, so "12a" raises before the shown document is touched, while " 12 " and
// "012" both find document 12.
void TfrmFysiskDokument::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) {
  bool ok = false;
  const qint64 doknr = key.trimmed().toLongLong(&ok);
  if (!ok) throw Exception(QStringLiteral("Ugyldig dokumentnummer: ") + key);
  m_pageShown = false;
  // The question must come before the close below, which would drop rows still being edited.
  AskSaveIfModified();
  auto wait = TL1WaitCursor::CreateProcess();
  db::DataSet* f = DataSetByName(QStringLiteral("dsetFysiskDokument"));
  db::DataSet* s = DataSetByName(QStringLiteral("dsetSideKopi"));
  // The fields show the document once it is read, not emptied, disabled, filled and enabled again
  // for each data set.
  for (const auto& links : m_links) links->hold();
  m_bindsHeld = true;
  // Used on both ways out of the loading. The exchange clears the stale mark while reading it, so
  // the bindings run once, and just when a signal came while they were held.
  const auto release = [this] {
    for (const auto& links : m_links) links->release();
    m_bindsHeld = false;
    if (!std::exchange(m_bindsStale, false)) return;
    for (const auto& show : m_binds) show();
  };
  try {
    f->close();
    s->close();
    // Kept also when the number turns out not to exist; refreshDocument and discardAll read this
    // number again.
    m_requestedDoknr = doknr;
    f->setVariable(QStringLiteral("doknr"), doknr);
    s->setVariable(QStringLiteral("doknr"), doknr);
    s->setVariable(QStringLiteral("tabell_id"), m_pageTableId);
    // The variables must be in place before this. The afterScroll hook runs as part of opening and
    // gives the page count and the media groups.
    f->open();
    // The details follow their masters from here on.
    for (db::DataSet* ds : m_saveOrder)
      if (!ds->active()) ds->open();
  } catch (...) {
    // Without the release an error during loading would leave the fields and combos held, and they
    // would stop following the data.
    release();
    throw;
  }
  release();
  if (f->isEmpty()) {
    // A number without a document shows nothing, and nothing can be attached to it.
    ui->edtDoknr->setText(QString());
    ShowMessage(QStringLiteral("Dokumentet med dokumentnummer %1 finnes ikke.").arg(doknr));
  } else {
    // Opened just for a document that exists; otherwise the list stays closed, and NextPage and
    // PreviousPage answer false. Reading it to the end lets visKopi find a copy anywhere in it.
    s->open();
    s->fetchAll();
  }
  ui->edtDoknr->setReadOnly(true);
  // Opened on a page (from the archive's folder tree): that page on "Kopier".
  const auto visning = argument ? std::dynamic_pointer_cast<IToparkDocumentViewerArgument>(argument->GetExtraArgument())
                                : nullptr;
  if (visning) {
    // 0 keeps the tab as it is, 1 goes to the copies without choosing one, and 2 shows the copy
    // whose id the argument carries. Another value is a mistake by the caller and raises.
    switch (visning->GetViewType()) {
      case 0: break;
      case 1: ui->pgcDokument->setCurrentWidget(ui->tabKopier); break;
      case 2: visKopi(visning->GetID()); break;
      default: RaiseAssertion(QStringLiteral("Ukjent ViewType"), __FILE__, __LINE__);
    }
  }
  // Needed when the copies tab was in front already: no tab change is then signalled, so the slot
  // in setUpForm has not blanked the old page. If it has run, m_pageShown is true and nothing
  // happens here.
  if (ui->pgcDokument->currentWidget() == ui->tabKopier && !m_pageShown) showPage(QStringLiteral("0"));
  updateActions();
}

void TfrmFysiskDokument::visKopi(int mediafilId) {
  // The copy's row is made current in the page list, so that the list, its inspector and the
  // page shown agree; the page is shown also when the list does not hold it (no thumbnail).
  db::DataSet* s = DataSetByName(QStringLiteral("dsetSideKopi"));
  // For a number without a document the list is closed, and there is no row to locate.
  if (s->active()) s->locate(QStringLiteral("MEDIAFIL_ID"), mediafilId);
  showPage(QString::number(mediafilId));
  // The tab is changed after showPage has set m_pageShown. The other way round, the tab slot would
  // find no page shown and blank the frame first.
  ui->pgcDokument->setCurrentWidget(ui->tabKopier);
}

// The id "0" stands for a blank page. m_pageShown turns true for it too: the flag says that the
// frame has been told what to show, not that a page is visible.
void TfrmFysiskDokument::showPage(const QString& mediafilId) {
  m_shownPage = mediafilId;
  m_pageShown = true;
  Q_EMIT sideVist(mediafilId);
}

bool TfrmFysiskDokument::NextPage() {
  db::DataSet* s = DataSetByName(QStringLiteral("dsetSideKopi"));
  if (!s->active() || s->isEmpty()) return false;
  // After a blank page the first step goes to the first row; with a page in view it goes to the
  // row after the current one.
  if (m_pageShown && m_shownPage != QLatin1String("0")) {
    // recNo counts from 0: with 3 rows loaded and row 2 current, 2 + 1 >= 3 means the end of what
    // is loaded. One more row is then fetched if there is one, and otherwise the answer is false
    // and the page stays.
    if (s->recNo() + 1 >= s->recordCount() && (s->allFetched() || s->fetchMore(1) == 0)) return false;
    s->next();
  } else {
    s->first();
  }
  showPage(s->fieldByName(QStringLiteral("MEDIAFIL_ID")).asString());
  return true;
}

bool TfrmFysiskDokument::PreviousPage() {
  db::DataSet* s = DataSetByName(QStringLiteral("dsetSideKopi"));
  // Row 0 is the first, so there is nothing before it; the rows behind are loaded already and need
  // no fetch.
  if (!s->active() || s->isEmpty() || s->recNo() <= 0) return false;
  s->prior();
  showPage(s->fieldByName(QStringLiteral("MEDIAFIL_ID")).asString());
  return true;
}

// The number stored with the chosen item in setUpForm; no choice gives 0. Saving and printing both
// pass it on.
int TfrmFysiskDokument::VersionFilter() const { return ui->cboVersjon->currentData().toInt(); }

void TfrmFysiskDokument::SaveChanges() {
  DebugWindow().Print(QStringLiteral("SaveChanges"));
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  OXA_ASSERT(services != nullptr);
  // Every pending row, parents first, into the window's transaction; then one commit. A row the
  // server refuses stops here with nothing committed.
  for (db::DataSet* ds : m_saveOrder) {
    if (!editing(ds)) continue;
    // An edit opened but not used is cancelled, which spares the server an update without changes.
    // A new row is posted even if nothing was typed.
    if (ds->state() == DataSetState::Edit && !ds->modified()) ds->cancel();
    else ds->post();
  }
  // Before the commit, so that edits in the media groups are saved together with the document. An
  // exception here skips the commit as well.
  if (m_mediagrupper) m_mediagrupper->PostEdits();
  services->Commit();
  // The saved rows may have changed the page count, and a new document has its media groups shown
  // now that it has a number.
  afterScrollFysisk();
  updateActions();
}

void TfrmFysiskDokument::discardAll() {
  if (!GetDBServices()) return;
  // Comes before the document is read again, because ViewObject asks about unsaved work and would
  // otherwise put that question about the very changes being dropped.
  DiscardPendingWork();
  // What was posted and rolled back is read again.
  if (m_requestedDoknr > 0) ViewObject(QString::number(m_requestedDoknr), nullptr);
}

// The loop undoes rows that are still open for editing. Rows already posted lie in the transaction
// and need a rollback to go away.
void TfrmFysiskDokument::CancelEdits() {
  // Details before their masters.
  for (auto it = m_saveOrder.rbegin(); it != m_saveOrder.rend(); ++it)
    if (editing(*it)) (*it)->cancel();
  TframeObjektMedMediaObjekter::CancelEdits();
}

void TfrmFysiskDokument::ParentWindowClosing(TCloseAction& action) {
  action = TCloseAction::caFree;
  TframeObjektMedMediaObjekter::ParentWindowClosing(action);
  // The page frame lets go of its view only when the window really goes.
  if (action != TCloseAction::caNone) {
    // The frame gets a copy of the action, so its answer cannot change the decision already made
    // for the window.
    TCloseAction frameAction = action;
    m_enkeltBilde->ParentWindowClosing(frameAction);
  }
}

void TfrmFysiskDokument::refreshDocument() {
  AskSaveIfModified();
  if (m_variant.OppfriskAlle) {
    // The read-only sets are the lookup lists and the page list; the editable ones are read again
    // by ViewObject below.
    for (db::DataSet* ds : findChildren<db::DataSet*>(QString(), Qt::FindDirectChildrenOnly))
      if (ds->active() && ds->readOnly()) ds->refresh();
    // The combos hold copies of the list rows, so refreshing the data sets alone would leave the
    // old choices in them.
    fillLookups();
  }
  if (m_requestedDoknr > 0) ViewObject(QString::number(m_requestedDoknr), nullptr);
}

// Hangs a place on the current case and posts it without committing; that is left to SaveChanges.
// False means there is no case to hang it on.
bool TfrmFysiskDokument::LeggTilSted(int idSted) {
  db::DataSet* sak = DataSetByName(QStringLiteral("dsetSakIDokument"));
  if (!sak->active()) return false;
  // A place refers to its case by SAK_I_DOKUMENT_ID, so a new case must be stored with its own
  // parents before a place can be added.
  if (sak->state() == DataSetState::Insert) {
    saveParentsOf(sak);
    sak->post();
  }
  if (sak->isEmpty()) return false;
  db::DataSet* sted = DataSetByName(QStringLiteral("dsetStedForSakIDokument"));
  sted->append();
  sted->fieldByName(QStringLiteral("ID_STED")).setValue(idSted);
  sted->post();
  // The farm and municipality names come from the join with admsted1. The row just added has
  // nothing but the number until the query runs again.
  sted->refresh();
  updateActions();
  return true;
}

// KommuneIDForDokument gives the picker a municipality to start from, or -1 when the document has
// none.
void TfrmFysiskDokument::visStedvelger() { VisStedVelger(KommuneIDForDokument(), GetDBServices(), this, this); }

void TfrmFysiskDokument::lagreAlleSider() {
  if (CurrentDoknr() <= 0) throw Exception(QStringLiteral("Ingen dokument å lagre sidene fra."));
  QFileDialog dialog(this, QStringLiteral("Lagre alle sider"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({ToparkTiffFilter()});
  // Added when the typed name has no extension: "brev" is saved as "brev.tif".
  dialog.setDefaultSuffix(QStringLiteral("tif"));
  if (ExecModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // The pages saved are those the page list shows: of the archive's document table.
  LagreAlleSider(GetDBServices(), m_pageTable, int(CurrentDoknr()), VersionFilter(),
                 dialog.selectedFiles().constFirst(), this);
}

void TfrmFysiskDokument::skrivUtAlleSider() {
  if (CurrentDoknr() <= 0) throw Exception(QStringLiteral("Ingen dokument å skrive ut sidene fra."));
  // Takes the same table and version filter as lagreAlleSider, so printing and saving pick their
  // pages by the same rule.
  SkrivUtAlleSider(GetDBServices(), m_pageTable, int(CurrentDoknr()), VersionFilter(), {}, this);
}

int TfrmFysiskDokument::KommuneIDForDokument() {
  if (CurrentDoknr() <= 0) return -1;
  auto wait = TL1WaitCursor::CreateProcess();
  db::Query q(MustGetDBSession(GetDBServices().get()));
  q.setSql(QStringLiteral(
      "select admsted1.id_kommune from fysisk_dokument join mappe on mappe.id = fysisk_dokument.id_mappe "
      "join admsted1 on mappe.id_admsted1 = admsted1.id_sted where fysisk_dokument.doknr = :doknr"));
  q.declareVariable(QStringLiteral("doknr"), db::DataType::Integer);
  q.setVariable(QStringLiteral("doknr"), CurrentDoknr());
  q.execute();
  // Both joins are inner, so a document without a folder, or a folder without a place, gives no
  // row. That and a null municipality both end as -1, the same answer as without a document.
  return q.eof() || q.fieldIsNull(0) ? -1 : int(q.fieldAsInteger(0));
}

void TfrmFysiskDokument::setUpPersonSearch() {
  // Builds one search controller for the senders and one for the receivers; they differ in target
  // data set, grid and the member that keeps them.
  for (const bool avsender : {true, false}) {
    db::DataSet* target = DataSetByName(avsender ? QStringLiteral("dsetAvsender") : QStringLiteral("dsetMottaker"));
    TPersonSoekOppsett search;
    search.caption = QStringLiteral("Søk etter person");
    search.keyField = QStringLiteral("ID");
    search.nameResult = QStringLiteral("NAVN");
    search.headers = {{QStringLiteral("NAVN"), QStringLiteral("Navn")},
                      {QStringLiteral("ADRESSE"), QStringLiteral("Adresse")}};
    // The id must be in the result, since it is the key that goes into JURIDISK_PERSON_ID, but it
    // says nothing to the user.
    search.hidden = {QStringLiteral("ID")};
    // The typed text is bound, never pasted; the user's own wildcards (% and _) stay wildcards.
    search.query = [](QString& searchText, QString& sql, QVariantMap& binds) {
      sql = QStringLiteral("select navn, adresse, id from juridisk_person where upper(navn) like :navn order by navn");
      // The typed text may stand anywhere in the name, whatever its case: "ole" becomes "%OLE%"
      // and is compared with the name in capitals. An empty text gives "%%", which matches every
      // name that is not null.
      binds.insert(QStringLiteral("navn"), QString(QStringLiteral("%") + searchText.toUpper() + QStringLiteral("%")));
    };
    // "Ny Person" makes the person in a dialog of its own; the new person goes into the row and
    // the search closes without taking a row of its result. Cancelling it keeps the search.
    search.newPerson = [this](QWidget*, QString& name) -> QVariant {
      const int id = VisToparkPerson(GetDBServices(), name, this);
      // A negative id means that no person was made, and the empty variant passes that on to the
      // search.
      return id < 0 ? QVariant() : QVariant(id);
    };
    // The services are handed over as a function and fetched when needed: this runs in the
    // constructor, before the viewer has been given any.
    auto* controller = new TOxaPersonGridDatasetAndSearchDialogController([this] { return GetDBServices(); },
                                                                          avsender ? ui->grdAvsender : ui->grdMottaker,
                                                                          std::move(search), QStringLiteral("NAVN"),
                                                                          QStringLiteral("JURIDISK_PERSON_ID"), target,
                                                                          this);
    // The list is the person target while its search runs.
    controller->Runner = [this, target](const std::function<void()>& pick) {
      m_personTarget = target;
      run(pick);
      // This line is reached after a failed pick as well, since run catches EAbort and standard
      // exceptions and does not pass them on.
      m_personTarget = nullptr;
    };
    // A name typed into the cell is searched for as the cell is left.
    controller->SetNameCellSearch(true);
    (avsender ? m_avsenderSok : m_mottakerSok) = controller;
  }
}

void TfrmFysiskDokument::PersonSok(bool avsender, bool ny) {
  db::DataSet* target = DataSetByName(avsender ? QStringLiteral("dsetAvsender") : QStringLiteral("dsetMottaker"));
  // The list is closed as long as no document has been opened, and there is then no row to put a
  // person in.
  if (!target->active()) return;
  m_personTarget = target;
  // Clears m_personTarget on every way out. Here an exception from the search passes through to
  // the caller, so a plain assignment at the end would be skipped.
  struct Reset {
    db::DataSet*& target;
    ~Reset() { target = nullptr; }
  } reset{m_personTarget};
  // The search starts from the name in the current row, or from an empty text when the list has
  // none.
  const QString text = !target->isEmpty() ? target->fieldByName(QStringLiteral("NAVN")).asString() : QString();
  (avsender ? m_avsenderSok : m_mottakerSok)->PickFrom(text, ny || target->isEmpty());
  updateActions();
}

// Common frame for the user's commands: EAbort ends a command quietly, other standard exceptions
// are shown, and neither reaches Qt's event loop, which must not be left by an exception. The
// buttons are updated after a failure too, since part of the command may have been carried out.
void TfrmFysiskDokument::run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    ReportError(e);
  }
  updateActions();
}

void TfrmFysiskDokument::updateActions() {
  db::DataSet* f = DataSetByName(QStringLiteral("dsetFysiskDokument"));
  const bool open = f && f->active();
  ui->actSlettFysisk->setEnabled(open && !f->isEmpty());
  // Saving pages, printing and picking places all need a document to work on, so a closed or empty
  // set turns them off.
  const bool dokument = open && !f->isEmpty();
  ui->actLagreAlleSider->setEnabled(dokument);
  ui->actSkrivUtAlleSider->setEnabled(dokument);
  ui->btnVisStedvelger->setEnabled(dokument);
  // Searches at every depth, so navigators inside the tabs and inside child frames are updated
  // too, and not just those directly on the viewer.
  for (widgets::DataNavigator* nav : findChildren<widgets::DataNavigator*>()) nav->updateButtons();
}

}  // namespace oxa
