/*
 * Shows one work of art with its latest classification, artists, iconography and materials, and
 * lets the user edit, add, copy and delete works, in an art collection or a historical variant.
 * The constructor builds the form and actions, InitForTable makes the data sets and ties them to
 * the controls, and ConnectToDatabase adds what needs a session; each step uses what the one
 * before it made. ViewObject hands a key to readWork, which deals with pending changes, reopens
 * the sets from master to detail and refills the controls. Edits go into the data sets and stay
 * uncommitted until saved.
 */
#include "OXAV_Kunstverk.h"

#include "Fra_MediaGruppeEnhet_Enkel.h"

#include "ui_TOxavKunstverk.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "F_KunsthistoriePerson.h"
#include "F_Kopieringsoppsett.h"
#include "L1SqlNames.h"
#include "L1basis.h"
#include "L1misc.h"
#include "MediaGruppeFelles.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaData_Imp.h"
#include "OXA_SearchDialog.h"
#include "U_Package_Kunstsamling.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataNavigator.h"
#include "widgets/PlainCellDelegate.h"
#include "widgets/DataSetModel.h"

#include <QtCore/QDate>
#include <QtCore/QSet>
#include <QtGui/QKeyEvent>
#include <QtCore/QTimer>
#include <QtGui/QTextCursor>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {

// Ctrl+Del in a lookup box clears the field.
class ClearOnCtrlDel : public QObject {
 public:
  // The parent owns the filter, so it goes away with the combo box it is installed on and needs no
  // deletion of its own.
  ClearOnCtrlDel(QObject* parent, std::function<void()> clear) : QObject(parent), m_clear(std::move(clear)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // The modifiers are compared for equality, so Ctrl+Shift+Del, for instance, is passed on as
      // usual. Returning true below consumes the key press, and the combo box never sees it.
      if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
        m_clear();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> m_clear;
};

}  // namespace

// Builds only what needs neither model nor session: the form, the actions and the parts that
// differ between the variants. The data sets do not exist yet, so the handlers connected here must
// reach them through methods that are called later, when the user acts.
TOxavKunstverk::TOxavKunstverk(QWidget* parent, const QString& designName, Variant variant)
    : TframeObjektMedMediaObjekter(parent, designName), ui(std::make_unique<Ui::TOxavKunstverk>()), m_variant(variant) {
  auto* form = new QWidget(ClientPanel());
  ui->setupUi(form);
  // A widget can carry only one layout, so one already on the panel is reused and a new one is
  // made only when there is none. The same goes for the top right panel below.
  auto* layout = ClientPanel()->layout() ? ClientPanel()->layout() : new QVBoxLayout(ClientPanel());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);
  ui->pgcSider->setCurrentIndex(0);
  // The tool bar and the copy set-ups stand beside the thumbnail.
  auto* top = qobject_cast<QVBoxLayout*>(TopRightPanel()->layout());
  if (!top) top = new QVBoxLayout(TopRightPanel());
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(ui->pnlVerktoy);
  top->addStretch(1);
  ui->btnRedigerKopieringsoppsett->setDefaultAction(ui->acRedigerKopieringsoppsett);
  ui->btnKopierFraOppsett->setDefaultAction(ui->acKopierFraOppsett);
  // "..." says nothing beside a combo box; the editor's button shows a set-up's picture and its hint.
  ui->acRedigerKopieringsoppsett->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  ui->btnRedigerKopieringsoppsett->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ui->btnKopierFraOppsett->setToolButtonStyle(Qt::ToolButtonTextOnly);
  setMinimumWidth(730);

  // The actions' keys belong to the viewer wherever the focus is in it.
  for (QAction* action : {ui->acNyttVerk, ui->acLagre, ui->acRefresh, ui->acSlettVerk, ui->acKopierFraOppsett,
                          ui->acRedigerKopieringsoppsett}) {
    // This context works only for actions added to the widget itself, which is why each action is
    // also given to the viewer with addAction.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
  }
  // F5 deletes in the historical variant and refreshes in the art collection. It must sit on one
  // of the two actions only: Qt treats a key shared by two enabled actions in the same place as
  // ambiguous and triggers neither.
  if (m_variant.historical) ui->acSlettVerk->setShortcut(QKeySequence(Qt::Key_F5));
  else ui->acRefresh->setShortcut(QKeySequence(Qt::Key_F5));
  connect(ui->acNyttVerk, &QAction::triggered, this, [this] { runCommand([this] { NyttVerk(); }); });
  connect(ui->acLagre, &QAction::triggered, this, [this] { runCommand([this] { PostAndCommit(); }); });
  // The save question comes before the refresh because readWork, when given the work already
  // shown, only posts the pending edits and asks nothing.
  connect(ui->acRefresh, &QAction::triggered, this, [this] {
    runCommand([this] {
      AskSaveIfModified();
      RefreshObject();
    });
  });
  connect(ui->acSlettVerk, &QAction::triggered, this, [this] { runCommand([this] { SlettVerk(); }); });
  connect(ui->acKopierFraOppsett, &QAction::triggered, this, [this] { runCommand([this] { KopierFraOppsett(); }); });
  // The action is enabled only while CopySetup exists, which UpdateActions sees to; the assertion
  // guards that agreement.
  connect(ui->acRedigerKopieringsoppsett, &QAction::triggered, this, [this] {
    runCommand([this] {
      OXA_ASSERT(CopySetup != nullptr);
      CopySetup->EditSetups();
    });
  });
  if (!m_variant.historical) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
      QMenu menu(this);
      menu.addAction(ui->acNyttVerk);
      menu.addAction(ui->acLagre);
      menu.addAction(ui->acRefresh);
      menu.exec(mapToGlobal(at));
    });
  }
  // The years of the historical collection are the artists'; the room is the art collection's.
  ui->lblAarstall->setVisible(!m_variant.historical);
  ui->edtAarstall->setVisible(!m_variant.historical);
  ui->lblAarstallTil->setVisible(!m_variant.historical);
  ui->edtAarstallTil->setVisible(!m_variant.historical);
  ui->lblRomNr->setVisible(!m_variant.historical);
  ui->edtRomNr->setVisible(!m_variant.historical);
  // The art collection's "Datering" is a memo with a hint; the historical one's has a label.
  if (!m_variant.historical) ui->lblDatering->setText(QString());
  // Eleven optional characters.
  ui->edtRegNr->setMaxLength(11);
}

// Defined here rather than in the header because destroying the unique_ptr to the generated form
// class needs its full definition, which this source file includes.
TOxavKunstverk::~TOxavKunstverk() = default;

QAction* TOxavKunstverk::ActionNyttVerk() const { return ui->acNyttVerk; }
QAction* TOxavKunstverk::ActionLagre() const { return ui->acLagre; }
QAction* TOxavKunstverk::ActionRefresh() const { return ui->acRefresh; }
QAction* TOxavKunstverk::ActionSlettVerk() const { return ui->acSlettVerk; }
QAction* TOxavKunstverk::ActionKopierFraOppsett() const { return ui->acKopierFraOppsett; }

// Makes a data set owned by the viewer, with its name, its SQL and the common commit rule.
// Editable sets also report their state changes to UpdateActions; the caller still has to declare
// the variables, the updating table and the keys.
db::DataSet* TOxavKunstverk::makeDataSet(const QString& name, const QString& sql, bool editable) {
  auto* ds = new db::DataSet(this);
  ds->setObjectName(name);
  ds->setSql(sql);
  // Everything waits for "Lagre": the work and its details are committed together.
  ds->setCommitOnPost(false);
  ds->setReadOnly(!editable);
  // "Lagre" is there the moment something is typed, not only at the next check.
  if (editable)
    connect(ds, &db::DataSet::stateChanged, this, [this] {
      // While ViewObject is reading, the sets change state many times over; the actions are then
      // updated once, when the reading ends.
      if (!m_reading) UpdateActions();
    });
  return ds;
}

// Makes the data sets, then the lookups, links, grids and navigators that point at them, so the
// order matters: a control can be tied only to a set that exists. Nothing is opened here; the
// first readWork does that.
void TOxavKunstverk::InitForTable(TOXA_MetaController* metaController, int tableID) {
  TframeObjektMedMediaObjekter::InitForTable(metaController, tableID);
  OXA_ASSERT_MSG(MetaTable() != nullptr, QStringLiteral("Fremviseren har ingen tabell"));
  m_schema = MetaTable()->SKJEMA().toLower();
  // The schema name is written straight into the SQL text, where a bound variable cannot stand, so
  // a name that is not a plain SQL identifier stops the viewer before any statement is built.
  if (!IsPlainSqlName(m_schema)) throw Exception(QStringLiteral("Ugyldig skjemanavn i modellen: ") + m_schema);
  // Carries the dot with it, so that %1 fits directly before a table name: with the schema
  // "kunst", "%1verk" becomes "kunst.verk".
  const QString s = m_schema + QLatin1Char('.');

  // The top of the master chain. Its only variable is the work's key, set by readWork; the
  // classification follows from the row it finds, and the artists, iconography and materials
  // follow from the classification.
  dsetVerk = makeDataSet(
      QStringLiteral("dsetVerk"),
      QStringLiteral("select verk.verksident::text rowid, verk.* from %1verk verk where verksident=:verksident").arg(s),
      true);
  dsetVerk->declareVariable(QStringLiteral("verksident"), db::DataType::Integer);
  dsetVerk->setUpdatingTable(s + QStringLiteral("verk"));
  dsetVerk->setKeyFields(QStringLiteral("VERKSIDENT"));

  dsetKlassifikasjon =
      makeDataSet(QStringLiteral("dsetKlassifikasjon"),
                  QStringLiteral("select vk.klassifikasjons_ident::text rowid, vk.* from %1verk_klassifikasjon vk "
                                 "where klassifikasjons_ident=:klassifikasjons_ident")
                      .arg(s),
                  true);
  dsetKlassifikasjon->declareVariable(QStringLiteral("klassifikasjons_ident"), db::DataType::Integer);
  dsetKlassifikasjon->setUpdatingTable(s + QStringLiteral("verk_klassifikasjon"));
  dsetKlassifikasjon->setKeyFields(QStringLiteral("KLASSIFIKASJONS_IDENT"));
  // Of a work's classifications only the one named in SISTE_KLASSIFIKASJON is read. The work's
  // title, dating, measures and most other fields live in that row, so a work with no such row has
  // nothing for those controls to edit.
  dsetKlassifikasjon->setMaster(dsetVerk, {QStringLiteral("SISTE_KLASSIFIKASJON")},
                                {QStringLiteral("klassifikasjons_ident")});

  // The name comes from the joined person table, while saving goes to verk_person alone, as the
  // updating table below says. Ordering by the key keeps the rows in the order of their numbers
  // when they are read again.
  dsetKlassifikasjonsPersonForFoto = makeDataSet(
      QStringLiteral("dsetKlassifikasjonsPersonForFoto"),
      QStringLiteral(
          "SELECT VERK_PERSON.VERK_PERSON_ID::text ROWID, VERK_PERSON.VERK_PERSON_ID, VERK_PERSON.VERKSIDENT, "
          "person.navn, verk_person.person_id, verk_person.aarstall, verk_person.aarstall_til, "
          "verk_person.kommentar FROM %1VERK_PERSON VERK_PERSON JOIN %1PERSON PERSON "
          "ON VERK_PERSON.person_id=PERSON.person_id WHERE VERK_PERSON.verksident=:verksident "
          "ORDER BY VERK_PERSON.VERK_PERSON_ID")
          .arg(s),
      true);
  dsetKlassifikasjonsPersonForFoto->declareVariable(QStringLiteral("verksident"), db::DataType::Integer);
  dsetKlassifikasjonsPersonForFoto->setUpdatingTable(s + QStringLiteral("verk_person"));
  dsetKlassifikasjonsPersonForFoto->setKeyFields(QStringLiteral("VERK_PERSON_ID"));
  // New rows take their key from the schema's detalj_seq; the iconography and material rows below
  // use the same sequence.
  dsetKlassifikasjonsPersonForFoto->setSequenceField(QStringLiteral("VERK_PERSON_ID"),
                                                     s + QStringLiteral("detalj_seq"));
  // The artists belong to the work by VERKSIDENT, but the value is taken from the classification
  // row. The chain is therefore work, classification, artists, and without a classification there
  // is no key to find artists by.
  dsetKlassifikasjonsPersonForFoto->setMaster(dsetKlassifikasjon, {QStringLiteral("VERKSIDENT")},
                                              {QStringLiteral("verksident")});

  // Hangs on the classification's own key, not on the work's, as the materials below do. Both are
  // read from and saved through a view, with the view's id column as the key.
  dsetKlassIkonografi = makeDataSet(
      QStringLiteral("dsetKlassIkonografi"),
      QStringLiteral("SELECT ki.klass_ikonografi_id::text rowid, ki.* FROM %1v_klassifikasjon_ikonografi ki "
                     "where klassifikasjons_id=:klassifikasjons_id order by klass_ikonografi_id")
          .arg(s),
      true);
  dsetKlassIkonografi->declareVariable(QStringLiteral("klassifikasjons_id"), db::DataType::Integer);
  dsetKlassIkonografi->setUpdatingTable(s + QStringLiteral("v_klassifikasjon_ikonografi"));
  dsetKlassIkonografi->setKeyFields(QStringLiteral("KLASS_IKONOGRAFI_ID"));
  dsetKlassIkonografi->setSequenceField(QStringLiteral("KLASS_IKONOGRAFI_ID"), s + QStringLiteral("detalj_seq"));
  dsetKlassIkonografi->setMaster(dsetKlassifikasjon, {QStringLiteral("KLASSIFIKASJONS_IDENT")},
                                 {QStringLiteral("klassifikasjons_id")});

  dsetKlassMateriale =
      makeDataSet(QStringLiteral("dsetKlassMateriale"),
                  QStringLiteral("SELECT km.klass_materiale_id::text rowid, km.* FROM %1v_klassifikasjon_materiale km "
                                 "where klassifikasjons_id=:klassifikasjons_id order by klass_materiale_id")
                      .arg(s),
                  true);
  dsetKlassMateriale->declareVariable(QStringLiteral("klassifikasjons_id"), db::DataType::Integer);
  dsetKlassMateriale->setUpdatingTable(s + QStringLiteral("v_klassifikasjon_materiale"));
  dsetKlassMateriale->setKeyFields(QStringLiteral("KLASS_MATERIALE_ID"));
  dsetKlassMateriale->setSequenceField(QStringLiteral("KLASS_MATERIALE_ID"), s + QStringLiteral("detalj_seq"));
  dsetKlassMateriale->setMaster(dsetKlassifikasjon, {QStringLiteral("KLASSIFIKASJONS_IDENT")},
                                {QStringLiteral("klassifikasjons_id")});

  // Finds the source record of a work by two values: the table's id, set once in
  // ConnectToDatabase, and the row's id, set for each work in readWork. It is read-only and serves
  // to find a picture when the work has no media group of its own.
  dsetOriginalKilde = makeDataSet(
      QStringLiteral("dsetOriginalKilde"),
      QStringLiteral("select * from %1felles__original_kilde where TABELL_ID_BESKRIVELSE=:TABELL_ID_BESKRIVELSE "
                     "and RAD_ID_BESKRIVELSE=:RAD_ID_BESKRIVELSE")
          .arg(s),
      false);
  dsetOriginalKilde->declareVariable(QStringLiteral("TABELL_ID_BESKRIVELSE"), db::DataType::Integer);
  dsetOriginalKilde->declareVariable(QStringLiteral("RAD_ID_BESKRIVELSE"), db::DataType::Integer);

  // Makes a read-only list and notes it in m_lookupSets, which readWork goes through to open those
  // not yet open. The SQL given must hold %1 where the schema goes.
  const auto lookupSet = [&](const QString& name, const QString& sql) {
    db::DataSet* ds = makeDataSet(name, sql.arg(s), false);
    m_lookupSets.push_back(ds);
    return ds;
  };
  // Joining text with a null gives null in SQL, so coalesce drops the whole bracket when there is
  // no code: type "Maleri" with code "M" reads "Maleri (M)", and without a code just "Maleri".
  db::DataSet* types =
      lookupSet(QStringLiteral("dsetKunstverkType"),
                QStringLiteral("SELECT kunstverk_type_id, kunstverk_type || coalesce(' (' || teknikk_kode || ')', '') "
                               "kunstverk_type FROM %1kunstverk_type order by kunstverk_type"));
  db::DataSet* genres = lookupSet(QStringLiteral("dsetSjanger"),
                                  QStringLiteral("SELECT * from %1sjanger order by sjanger_navn"));
  db::DataSet* iconography = lookupSet(QStringLiteral("dsetIkonografi"),
                                       QStringLiteral("SELECT ikonografi_id, iko_kat from %1iko_kat order by iko_kat"));
  db::DataSet* materials = lookupSet(
      QStringLiteral("dsetMateriale"),
      QStringLiteral("SELECT material_teknikk_id, material_teknikk from %1material_teknikk order by material_teknikk"));
  db::DataSet* provenance = lookupSet(QStringLiteral("dsetProvenienstype"),
                                      QStringLiteral("SELECT * FROM %1provenienstype order by provenienstype"));
  db::DataSet* conditions = lookupSet(QStringLiteral("dsetTilstand"),
                                      QStringLiteral("SELECT * FROM %1tilstand order by tilstandstype"));
  // The two variants read their places from different tables, but both name the shown text
  // "tekst", so a single combo box can serve them. In the art collection, building "Museet" with
  // room "12" reads "Museet rom 12", and without a room just "Museet".
  db::DataSet* places =
      m_variant.historical
          ? lookupSet(QStringLiteral("dsetSted"),
                      QStringLiteral("SELECT sted_id, lokalitet tekst FROM %1sted order by lokalitet"))
          : lookupSet(QStringLiteral("dsetOppbevaringssted"),
                      QStringLiteral("SELECT oppbevaringssted_id, Bygning || coalesce(' rom ' || rom, '') tekst "
                                     "FROM %1oppbevaringssted order by bygning, rom, adresse"));
  lookupSet(QStringLiteral("dsetSamling"), QStringLiteral("SELECT * FROM %1samling order by samling"));
  lookupSet(QStringLiteral("dsetSkole"), QStringLiteral("SELECT * FROM %1skole order by navn"));

  bindLookup(ui->cboKunstverkType, types, QStringLiteral("KUNSTVERK_TYPE_ID"), QStringLiteral("KUNSTVERK_TYPE"),
             QStringLiteral("KUNSTVERK_TYPE_ID"));
  bindLookup(ui->cboSjanger, genres, QStringLiteral("SJANGER_ID"), QStringLiteral("SJANGER_NAVN"),
             QStringLiteral("SJANGER_ID"));
  bindLookup(ui->cboProvenienstype, provenance, QStringLiteral("PROVENIENSTYPE_ID"), QStringLiteral("PROVENIENSTYPE"),
             QStringLiteral("PROVENIENSTYPE_ID"));
  bindLookup(ui->cboTilstand, conditions, QStringLiteral("TILSTAND_ID"), QStringLiteral("TILSTANDSTYPE"),
             QStringLiteral("TILSTAND_ID"));
  // Only the key column of the list depends on the variant; the chosen id goes into the
  // classification's OPPBEVARINGSSTED_ID in both.
  bindLookup(ui->cboOppbevaringssted, places,
             m_variant.historical ? QStringLiteral("STED_ID") : QStringLiteral("OPPBEVARINGSSTED_ID"),
             QStringLiteral("TEKST"), QStringLiteral("OPPBEVARINGSSTED_ID"));

  // The grids' texts: the iconography and material names looked up in their lists.
  dsetKlassIkonografi->addLookupField(QStringLiteral("Klass_Iko_Ikonografi"), QStringLiteral("IKONOGRAFI_ID"),
                                      iconography, QStringLiteral("IKONOGRAFI_ID"), QStringLiteral("IKO_KAT"));
  dsetKlassMateriale->addLookupField(QStringLiteral("Klass_Materiale_Materiale"), QStringLiteral("MATERIAL_TEKNIKK_ID"),
                                     materials, QStringLiteral("MATERIAL_TEKNIKK_ID"),
                                     QStringLiteral("MATERIAL_TEKNIKK"));

  // Two sets of links, because the controls write to two tables: the registration fields belong to
  // the work and the fields in the list below to its classification.
  m_verkLinks = new TOxaFieldLinks(dsetVerk, this);
  m_verkLinks->link(ui->edtRegNr, QStringLiteral("REGNR"));
  m_verkLinks->link(ui->edtRegistrertAv, QStringLiteral("REGISTRERT_AV"));
  m_verkLinks->link(ui->dteRegistrertDato, QStringLiteral("REGISTRERT_DATO"));
  m_klassLinks = new TOxaFieldLinks(dsetKlassifikasjon, this);
  const std::pair<QWidget*, const char*> fields[] = {{ui->memTittel, "TITTEL"},
                                                     {ui->edtSignaturInfo, "SIGNATUR_INFO"},
                                                     {ui->memKunstverkTypeInfo, "KUNSTVERK_TYPE_INFO"},
                                                     {ui->edtAarstall, "AARSTALL"},
                                                     {ui->edtAarstallTil, "AARSTALL_TIL"},
                                                     {ui->memDatering, "DATERING"},
                                                     {ui->memMotiv, "MOTIV"},
                                                     {ui->memMaterialeTeknikkInfo, "MATERIALE_TEKNIKK_INFO"},
                                                     {ui->edtRomNr, "ROMNR"},
                                                     {ui->memOppbevaringsstedInfo, "OPPBEVARINGSSTED_INFO"},
                                                     {ui->memProveniensInfo, "PROVENIENS_INFO"},
                                                     {ui->memIkonografiInfo, "IKONOGRAFI_INFO"},
                                                     {ui->memMaalInfo, "MAAL_INFO"},
                                                     {ui->edtMedRammeH, "MAAL_H_MED_RAMME"},
                                                     {ui->edtMedRammeB, "MAAL_B_MED_RAMME"},
                                                     {ui->edtMedRammeD, "MAAL_D_MED_RAMME"},
                                                     {ui->edtUtenRammeH, "MAAL_H_UTEN_RAMME"},
                                                     {ui->edtUtenRammeB, "MAAL_B_UTEN_RAMME"},
                                                     {ui->edtUtenRammeD, "MAAL_D_UTEN_RAMME"},
                                                     {ui->edtLysmaalH, "LYSMAAL_H"},
                                                     {ui->edtLysmaalB, "LYSMAAL_B"},
                                                     {ui->edtGammeltRegNr, "GAMMELT_REGNR"},
                                                     {ui->memHistorikk, "HISTORIKK"},
                                                     {ui->memTilstand, "TILSTAND"}};
  // The controls in the list must be either a QLineEdit or a QPlainTextEdit: whatever is not the
  // first is cast to the second without a check. A control of another kind needs a branch of its
  // own here.
  for (const auto& [control, field] : fields) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) m_klassLinks->link(edit, QLatin1String(field));
    else {
      auto* memo = static_cast<QPlainTextEdit*>(control);
      // Remembered with its field name so that limitMemoLengths can look up the length once the
      // model's tables are at hand.
      m_memoFields.emplace_back(memo, QLatin1String(field));
      // Text beyond the field's length in the model is cut off as it is typed.
      connect(memo, &QPlainTextEdit::textChanged, this, [memo] {
        // The limit is read at each change, since it is set only later, in ConnectToDatabase. A
        // memo without the property gives 0, which means no limit.
        const int limit = memo->property("oxaMaxLength").toInt();
        if (limit > 0 && memo->toPlainText().size() > limit) {
          // With a limit of 200, pasting text that makes 250 characters leaves the first 200.
          // Setting the text fires textChanged again, but the length is then 200 and no longer
          // above the limit, so it stops there. The caret is moved to the end because setPlainText
          // puts it at the start.
          const QString cut = memo->toPlainText().left(limit);
          memo->setPlainText(cut);
          QTextCursor cursor = memo->textCursor();
          cursor.movePosition(QTextCursor::End);
          memo->setTextCursor(cursor);
        }
      });
      m_klassLinks->link(memo, QLatin1String(field));
    }
  }

  // "Ferdig": checked on a work without a date dates it today.
  connect(ui->chkFerdig, &QCheckBox::clicked, this, [this](bool checked) {
    // loadControls sets the box from the field; a change that comes from there must not be written
    // back as if the user had made it.
    if (m_loading) return;
    runCommand([&] {
      RunWithRefusalInWords([&] {
        dsetVerk->edit();
        dsetVerk->fieldByName(QStringLiteral("REGISTRERT"))
            .setValue(checked ? QStringLiteral("1") : QStringLiteral("0"));
        // A date already there is kept, and unchecking leaves it too, so only the first "Ferdig"
        // on an undated work sets it. The time part is midnight.
        if (checked && dsetVerk->fieldByName(QStringLiteral("REGISTRERT_DATO")).isNull())
          dsetVerk->fieldByName(QStringLiteral("REGISTRERT_DATO"))
              .setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
      });
    });
    // Brings the new date into its box, and sets the check mark back to what the field really
    // holds should the edit not have gone through.
    loadControls();
  });
  // "Signert" in three states: "1", "0" and empty.
  connect(ui->chkSignert, &QCheckBox::stateChanged, this, [this](int state) {
    // Unlike clicked, stateChanged also fires when the program sets the state, so loadControls
    // both raises m_loading and blocks the box's signals while it fills it.
    if (m_loading) return;
    runCommand([&] {
      RunWithRefusalInWords([&] {
        // The half-checked state is stored as null and loadControls turns null back into
        // half-checked, so "not known" survives a save and is kept apart from an explicit "0".
        dsetKlassifikasjon->edit();
        dsetKlassifikasjon->fieldByName(QStringLiteral("SIGNERT"))
            .setValue(state == Qt::Checked     ? QVariant(QStringLiteral("1"))
                      : state == Qt::Unchecked ? QVariant(QStringLiteral("0"))
                                               : QVariant());
      });
    });
  });
  // Typing the initials gives capitals.
  connect(ui->edtRegistrertAv, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text != text.toUpper()) {
      // setText moves the cursor to the end, so its place is kept and restored; otherwise
      // correcting a letter in the middle of the initials would throw the user to the end.
      const int at = ui->edtRegistrertAv->cursorPosition();
      ui->edtRegistrertAv->setText(text.toUpper());
      ui->edtRegistrertAv->setCursorPosition(at);
      // setText does not emit textEdited, so it is sent by hand for those who listen to it to get
      // the capitals. This handler is called once more by that, finds the text already in capitals
      // and does nothing, which ends the round.
      Q_EMIT ui->edtRegistrertAv->textEdited(text.toUpper());
    }
  });

  // The list names the columns to hide. The historical grid shows each artist's years, and its
  // form hides the year boxes of the work; the art collection does the opposite.
  setUpGrid(ui->grdKunstnere, dsetKlassifikasjonsPersonForFoto,
            m_variant.historical
                ? QStringList{QStringLiteral("VERK_PERSON_ID"), QStringLiteral("VERKSIDENT"),
                              QStringLiteral("PERSON_ID")}
                : QStringList{QStringLiteral("VERK_PERSON_ID"), QStringLiteral("VERKSIDENT"),
                              QStringLiteral("PERSON_ID"), QStringLiteral("AARSTALL"), QStringLiteral("AARSTALL_TIL")});
  setUpGrid(ui->grdIkonografi, dsetKlassIkonografi,
            {QStringLiteral("KLASS_IKONOGRAFI_ID"), QStringLiteral("KLASSIFIKASJONS_ID"),
             QStringLiteral("IKONOGRAFI_ID")});
  setUpGrid(ui->grdMateriale, dsetKlassMateriale,
            {QStringLiteral("KLASS_MATERIALE_ID"), QStringLiteral("KLASSIFIKASJONS_ID"),
             QStringLiteral("MATERIAL_TEKNIKK_ID")});
  const QList<widgets::DataNavigator::Button> buttons = {widgets::DataNavigator::Prior,  widgets::DataNavigator::Next,
                                                         widgets::DataNavigator::Insert, widgets::DataNavigator::Delete,
                                                         widgets::DataNavigator::Post,   widgets::DataNavigator::Cancel,
                                                         widgets::DataNavigator::Refresh};
  const std::pair<widgets::DataNavigator*, db::DataSet*> navigators[] = {{ui->navKunstnere,
                                                                          dsetKlassifikasjonsPersonForFoto},
                                                                         {ui->navIkonografi, dsetKlassIkonografi},
                                                                         {ui->navMateriale, dsetKlassMateriale}};
  // The three navigators get the same buttons, and their commands all run through runCommand, so a
  // refusal is put into words and the actions are updated just as for the tool bar.
  for (const auto& [navigator, ds] : navigators) {
    navigator->setDataSet(ds);
    navigator->setVisibleButtons(buttons);
    navigator->setRunner(
        [this](const std::function<void()>& command) { runCommand([&] { RunWithRefusalInWords(command); }); });
  }

  // Must come after the grid has its model and the navigator its data set and buttons, since it
  // takes the model from the one and rewires the insert button of the other.
  setupPersonPick();
  // An artist row without its person is refused in the viewer's words.
  KrevPersonOgRolle(dsetKlassifikasjonsPersonForFoto);
}

// Ties the person search to the artist grid: a picked person fills NAVN and PERSON_ID of the row,
// and FillLandskodeFromPerson then gets its turn with the classification.
void TOxavKunstverk::setupPersonPick() {
  db::DataSet* persons = dsetKlassifikasjonsPersonForFoto;
  auto* model = qobject_cast<widgets::DataSetModel*>(ui->grdKunstnere->model());
  OXA_ASSERT(model != nullptr);
  m_personer = new TOxaPersonGridDatasetAndSearchDialogController(
      [this] { return GetDBServices(); }, ui->grdKunstnere,
      [model, persons](int column) {
        // Columns of the grid are translated to field names through the model. A column with no
        // field behind it gives a negative index and so an empty name.
        const int field = model->fieldOfColumn(column);
        return field >= 0 ? persons->field(field)->fieldName() : QString();
      },
      KunsthistoriePersonSoek([this] { return GetDBServices(); }, m_schema, true), QStringLiteral("NAVN"),
      QStringLiteral("PERSON_ID"), persons, this);
  // Each pick runs as a command of the viewer, and is dropped when no work is shown, as there
  // would be nothing to attach the person to.
  m_personer->Runner = [this](const std::function<void()>& pick) {
    runCommand([&] {
      if (HasWork()) pick();
    });
  };
  m_personer->OnPicked = [this] { FillLandskodeFromPerson(); };
  // Typing in the name column searches for the row's person.
  m_personer->SetNameCellSearch(true);
  // "+" adds an artist row only with a person picked for it: the row needs one to be saved.
  QToolButton* insert = ui->navKunstnere->button(widgets::DataNavigator::Insert);
  // Removes the connections made to the button's clicked signal so far; left in place, the earlier
  // ones would run beside the search below and insert a row as well. Connections made later are
  // not affected, so this has to stay after the navigator is set up.
  disconnect(insert, &QToolButton::clicked, nullptr, nullptr);
  connect(insert, &QToolButton::clicked, this, [this] { runCommand([this] { PickPersonForRow(QString(), true); }); });
}

// Opens the search with the given text, for a new row or for the current one. Returns false at
// once when there is no work or the artist set is not open.
bool TOxavKunstverk::PickPersonForRow(const QString& text, bool newRow) {
  if (!HasWork() || !dsetKlassifikasjonsPersonForFoto->active()) return false;
  return m_personer->PickFrom(text, newRow);
}

void TOxavKunstverk::FillLandskodeFromPerson() {
  FyllLandskodeFraPerson(*GetDBServices(), m_schema, dsetKlassifikasjonsPersonForFoto, dsetKlassifikasjon);
}

// Gives a grid its model, its captions and its hidden columns. The names in the list are those to
// hide; a name the model does not know is passed over.
void TOxavKunstverk::setUpGrid(QTableView* view, db::DataSet* dataSet, const QStringList& hidden) {
  auto* model = new widgets::DataSetModel(dataSet, view);
  // An edited row stays in the data set until "Lagre".
  model->setPostOnEdit(false);
  view->setModel(model);
  widgets::ShowRowsOnOneLine(view);
  view->verticalHeader()->hide();
  connect(model, &widgets::DataSetModel::errorOccurred, this, [](const QString& message) { ShowMessage(message); });
  // The columns are known once the data set is open: keys and ids are hidden, the rest get the
  // form's captions.
  const auto columns = [view, model, dataSet, hidden] {
    // The captions serve all three grids, and each takes those whose fields it has. They go
    // through fromUtf8 because of letters such as the "Å" in "Årstall", while the field names are
    // plain ASCII.
    static const std::pair<const char*, const char*> captions[] = {{"NAVN", "Navn"},
                                                                   {"KOMMENTAR", "Kommentar"},
                                                                   {"AARSTALL", "Årstall"},
                                                                   {"AARSTALL_TIL", "Årstall (til)"},
                                                                   {"Klass_Iko_Ikonografi", "Ikonografi"},
                                                                   {"Klass_Materiale_Materiale", "Materiale"},
                                                                   {"SPESIFISERING", "Spesifisering"}};
    for (const auto& [name, caption] : captions)
      if (db::Field* f = dataSet->findField(QLatin1String(name))) f->setDisplayLabel(QString::fromUtf8(caption));
    // Only what changes is set: each change lays the header out again.
    QSet<int> hide;
    for (const QString& name : hidden)
      if (const int col = model->columnOfField(name); col >= 0) hide.insert(col);
    // Goes through all columns and not only the hidden ones, so a column whose place is taken by
    // another field after a reset is shown again.
    for (int col = 0; col < model->columnCount(); ++col)
      if (view->isColumnHidden(col) != hide.contains(col)) view->setColumnHidden(col, hide.contains(col));
  };
  // Runs the set-up again after each reset and header change, since those can bring new columns.
  // The view is the context object, so the connections end with it.
  connect(model, &QAbstractItemModel::modelReset, view, columns);
  connect(model, &QAbstractItemModel::headerDataChanged, view, columns);
}

// Ties a combo box to a list and to a field of the classification. A choice writes the id behind
// the text, Ctrl+Del clears the field, and both finish with loadControls so that the box shows
// what the field then holds. The list itself is filled later, by loadLookups.
void TOxavKunstverk::bindLookup(QComboBox* combo, db::DataSet* lookup, const QString& keyField,
                                const QString& textField, const QString& field) {
  m_lookups.push_back({combo, lookup, keyField, textField, field});
  // The index is captured rather than a reference, because m_lookups grows with each call and its
  // elements may move. A reset of the list only marks it as not filled; the box is filled again
  // when the next work is read.
  connect(lookup, &db::DataSet::reset, this, [this, index = m_lookups.size() - 1] { m_lookups[index].filled = false; });
  // activated comes only from the user's choice, not from setCurrentIndex, so showing a work does
  // not write to it.
  connect(combo, &QComboBox::activated, this, [this, combo, field](int index) {
    if (m_loading) return;
    const QVariant id = combo->itemData(index);
    runCommand([&] {
      RunWithRefusalInWords([&] {
        dsetKlassifikasjon->edit();
        dsetKlassifikasjon->fieldByName(field).setValue(id);
      });
    });
    loadControls();
  });
  combo->installEventFilter(new ClearOnCtrlDel(combo, [this, field] {
    runCommand([&] {
      RunWithRefusalInWords([&] {
        dsetKlassifikasjon->edit();
        dsetKlassifikasjon->fieldByName(field).clear();
      });
    });
    loadControls();
  }));
}

// Fills the combo boxes whose lists are new or have been reset, and leaves the rest alone, so
// stepping from work to work does not rebuild them. It must run before loadControls, which looks
// for the ids among the items.
void TOxavKunstverk::loadLookups() {
  for (Lookup& l : m_lookups) {
    if (l.filled) continue;
    // Clearing and filling a box changes its current index; the signals are held back so that
    // nobody takes that for a choice.
    const QSignalBlocker block(l.combo);
    l.combo->clear();
    // A list that is not open leaves an empty box, still marked as not filled, so it is tried
    // again at the next reading.
    if (!l.lookup->active()) continue;
    l.lookup->fetchAll();
    const int key = l.lookup->fieldByName(l.keyField).index();
    const int text = l.lookup->fieldByName(l.textField).index();
    for (int r = 0; r < l.lookup->recordCount(); ++r)
      l.combo->addItem(l.lookup->textAt(r, text), l.lookup->valueAt(r, key));
    l.filled = true;
  }
}

// Copies the data sets into the controls, never the other way. Without a work "Ferdig" is
// unchecked and disabled; without a classification "Signert" and the combo boxes are disabled too,
// with "Signert" half-checked and the boxes blank.
void TOxavKunstverk::loadControls() {
  m_loading = true;
  m_verkLinks->load();
  m_klassLinks->load();
  const bool work = HasWork();
  const bool klass = dsetKlassifikasjon->active() && !dsetKlassifikasjon->isEmpty();
  {
    const QSignalBlocker block(ui->chkFerdig);
    ui->chkFerdig->setEnabled(work);
    ui->chkFerdig->setChecked(work &&
                              dsetVerk->fieldByName(QStringLiteral("REGISTRERT")).asString() == QStringLiteral("1"));
  }
  {
    const QSignalBlocker block(ui->chkSignert);
    ui->chkSignert->setEnabled(klass);
    const QString signert = klass ? dsetKlassifikasjon->fieldByName(QStringLiteral("SIGNERT")).asString() : QString();
    ui->chkSignert->setCheckState(signert == QStringLiteral("1")   ? Qt::Checked
                                  : signert == QStringLiteral("0") ? Qt::Unchecked
                                                                   : Qt::PartiallyChecked);
  }
  for (const Lookup& l : m_lookups) {
    const QSignalBlocker block(l.combo);
    l.combo->setEnabled(klass);
    const QVariant value = klass ? dsetKlassifikasjon->fieldByName(l.field).value() : QVariant();
    // A null field shows a blank box. Otherwise the id is looked for as a 64-bit integer, and if
    // no item matches, once more below as the value stands in the field. An id missing from the
    // list ends as -1, a blank box, while the field keeps its value.
    l.combo->setCurrentIndex(value.isNull() ? -1 : l.combo->findData(value.toLongLong()));
    if (!value.isNull() && l.combo->currentIndex() < 0) l.combo->setCurrentIndex(l.combo->findData(value));
  }
  m_loading = false;
}

// The common way in for what the user starts. The actions are updated after the command, so the
// buttons follow its outcome without each command having to see to it.
void TOxavKunstverk::runCommand(const std::function<void()>& command) {
  RunHandled(command);
  UpdateActions();
}

// Decides from the current state alone what can be used, so it may be called at any time and as
// often as needed. CopySetup is null before the database is connected and when the set-ups could
// not be made.
void TOxavKunstverk::UpdateActions() {
  const bool work = HasWork();
  ui->acRefresh->setEnabled(work);
  ui->acSlettVerk->setEnabled(work);
  // The window's open transaction too (a photograph unlinked in the frame): the save question's.
  ui->acLagre->setEnabled(IsModified());
  ui->acKopierFraOppsett->setEnabled(CopySetup && work && CopySetup->HasSelectedSetup());
  ui->acRedigerKopieringsoppsett->setEnabled(CopySetup != nullptr);
}

void TOxavKunstverk::SessionReconnected() {
  TframeObjektMedMediaObjekter::SessionReconnected();
  // The data sets have given up what was typed before the loss and read the server's rows.
  loadControls();
  UpdateActions();
}

// Needs InitForTable to have run, since it uses the data sets and the memo list made there. It may
// run more than once: the photograph frame is made only the first time, and the old watch on the
// session is dropped before a new one is set, so UpdateActions is not called twice for one change.
void TOxavKunstverk::ConnectToDatabase() {
  OXA_ASSERT(GetDBServices() != nullptr);
  OXA_ASSERT(MetaTable() != nullptr);
  TframeObjektMedMediaObjekter::ConnectToDatabase();
  dsetOriginalKilde->setVariable(QStringLiteral("TABELL_ID_BESKRIVELSE"), MetaTable()->TABELL_ID());
  // The work's photographs, for this viewer's table as a collection-object table.
  if (!m_mediagrupper)
    m_mediagrupper = LagMediaGruppeEnhetForSamlingsobjekt(ui->pnlMediaGruppe, GetDBServices(), MetaTable(), this);
  limitMemoLengths();
  setupCopySetup();
  // The actions follow the session as the session tells its work, whatever changed it (a typed
  // edit, a photograph unlinked in the frame).
  QObject::disconnect(m_workWatch);
  m_workWatch = WatchPendingWork(*GetDBServices(), this, [this] { UpdateActions(); });
  UpdateActions();
}

// Gives each memo the length its field has in the model. If the classification table is missing
// there, the user is told and the memos stay without limits; a field that is unknown or has no
// length leaves just its own memo unlimited.
void TOxavKunstverk::limitMemoLengths() {
  TOxaMetaData_Table* table = MetaTable()->GetMetaData()->FindTableByName(QStringLiteral("VERK_KLASSIFIKASJON"),
                                                                          MetaTable()->SKJEMA());
  if (!table) {
    ShowMessage(QStringLiteral("Intern feil: Klarte ikke finne metatabell VERK_KLASSIFIKASJON"));
    return;
  }
  for (const auto& [memo, field] : m_memoFields) {
    const TOxaMetaData_Field* f = table->FindFieldByName(field);
    if (f && f->GetDataLength() > 0) memo->setProperty("oxaMaxLength", f->GetDataLength());
  }
}

// Makes the copy set-ups and names the data sets they read from and write to: the work, its
// classification and its artists. Iconography and materials are not among them.
void TOxavKunstverk::setupCopySetup() {
  // The type names the collection's city; the demo's is Bergen.
  const QString typeName = QStringLiteral("Kunstsamling, Bergen");
  try {
    CopySetup = CreateKopieringsoppsettCombobox(typeName, ui->cboKopiOppsett, GetDBServices());
  } catch (const std::exception& e) {
    // The viewer works on without copy set-ups.
    CopySetup.reset();
    ui->cboKopiOppsett->setEnabled(false);
    ui->cboKopiOppsett->setToolTip(QString::fromUtf8(e.what()));
    return;
  }
  // "Kopier fra oppsett" follows the set-up picked.
  connect(ui->cboKopiOppsett, &QComboBox::currentIndexChanged, this, &TOxavKunstverk::UpdateActions,
          Qt::UniqueConnection);
  CopySetup->AddDataset(QStringLiteral("VERK"), false, true, dsetVerk);
  CopySetup->AddDataset(QStringLiteral("VERK_KLASSIFIKASJON"), false, true, dsetKlassifikasjon);
  CopySetup->AddDataset(QStringLiteral("VERK_PERSON"), true, false, dsetKlassifikasjonsPersonForFoto);
  // The set-up object is new and has read nothing, so the next work the user leaves must be read
  // even if it was the last one copied before.
  LastCopiedVerksident = 0;
}

// The package object is made once and owned by the viewer, but gets the session and schema at
// every call, so that it works on the present session after a reconnection.
kunstsamling::TKunsthistorie* TOxavKunstverk::Package() {
  OXA_ASSERT(GetDBServices() != nullptr);
  if (!m_package) m_package = new kunstsamling::TKunsthistorie(this);
  const auto services = std::dynamic_pointer_cast<IOxaOracleDOADBServices>(GetDBServices());
  OXA_ASSERT(services != nullptr);
  m_package->SetSession(services->GetSession());
  m_package->SetSchema(m_schema);
  return m_package;
}

// Returns 0 when no work is shown, which the callers use as "none". A row that is there but has no
// key is another matter and raises an internal error.
qint64 TOxavKunstverk::GetCurrentVerksident() {
  if (!dsetVerk || !dsetVerk->active() || dsetVerk->isEmpty()) return 0;
  const db::Field& f = dsetVerk->fieldByName(QStringLiteral("VERKSIDENT"));
  if (f.isNull()) RaiseInternalError(QStringLiteral("ingen gjeldende verksident"));
  return f.asInteger();
}

bool TOxavKunstverk::HasWork() { return dsetVerk && dsetVerk->active() && !dsetVerk->isEmpty(); }

// No work is given as an empty id, not as "0"; readWork takes an empty key the same way.
void TOxavKunstverk::GetCurrentObjectID(QString& id) {
  const qint64 verksident = GetCurrentVerksident();
  id = verksident == 0 ? QString() : QString::number(verksident);
}

// Without database services there can be nothing to save, so this may be asked before the viewer
// is connected, as UpdateActions may do.
bool TOxavKunstverk::IsModified() {
  const auto services = GetDBServices();
  return services && SaveHasWork(*services, this);
}

// The controls are read again after the save, so that they show the rows as they are then. If the
// saving throws, that step is not reached and the controls keep what was typed.
void TOxavKunstverk::PostAndCommit() {
  RunWithRefusalInWords([&] { SavePendingWork(); });
  loadControls();
}

void TOxavKunstverk::CancelAndRollback() { DiscardPendingWork(); }

void TOxavKunstverk::SaveChanges() { PostAndCommit(); }

// Wraps readWork so that links and navigators stand still while the sets are reopened and are
// released once at the end. A call that arrives during a reading goes straight to readWork:
// holding again or releasing early would spoil the outer call, which does the closing work for
// both.
void TOxavKunstverk::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) {
  if (m_reading) {
    readWork(key);
    return;
  }
  // The controls and the actions follow what was read, once, also when reading failed half-way.
  m_reading = true;
  m_verkLinks->hold();
  m_klassLinks->hold();
  widgets::DataNavigator* const navigators[] = {ui->navKunstnere, ui->navIkonografi, ui->navMateriale};
  for (widgets::DataNavigator* navigator : navigators) navigator->hold();
  const auto done = [this, &navigators] {
    m_reading = false;
    m_verkLinks->release();
    m_klassLinks->release();
    for (widgets::DataNavigator* navigator : navigators) navigator->release();
    UpdateActions();
  };
  try {
    readWork(key);
  } catch (...) {
    done();
    // Passed on after the tidying, so the caller still learns that the work could not be shown.
    throw;
  }
  done();
}

// Shows the work with the given key, or none for an empty key. The order is what matters: check
// the key, settle pending changes, keep the rows for copying, then reopen the master, the lists
// and the details, and last fill the controls.
void TOxavKunstverk::readWork(const QString& key) {
  bool isNumber = false;
  // An empty key becomes 0 and "12" becomes 12, while "abc" throws. That happens before anything
  // is changed, so a bad key leaves the present work on the screen.
  const qint64 requested = key.isEmpty() ? 0 : key.toLongLong(&isNumber);
  if (!key.isEmpty() && !isNumber) throw Exception(QStringLiteral("'%1' er ikke et gyldig verksident").arg(key));
  if (HasWork() && requested != 0 && requested == GetCurrentVerksident()) {
    // The same work again (a photograph unlinked or added in the frame): what was typed stays
    // pending with it.
    GetDBServices()->PostPendingEdits(this);
  } else if (!IsNewWork) {
    // Asked before any variable changes, while the sets still hold the work the question is about.
    // NyttVerk raises IsNewWork so that opening the card it has just made does not bring up the
    // question.
    AskSaveIfModified();
  }
  // The rows of the work the user leaves are what "Lim inn" pastes next.
  if (CopySetup && HasWork()) {
    const qint64 current = GetCurrentVerksident();
    // Going from work 12 to 15 reads the rows of 12 and notes 12; refreshing 15 reads nothing,
    // since the user is not leaving it. This must stay above the reopening, after which the sets
    // hold the new work.
    if (current != 0 && current != LastCopiedVerksident && requested != current) {
      CopySetup->ReadRows();
      LastCopiedVerksident = current;
    }
  }
  // Read again in place: the work's details follow it, with no empty work shown between.
  dsetOriginalKilde->setVariable(QStringLiteral("RAD_ID_BESKRIVELSE"), requested);
  dsetVerk->setVariable(QStringLiteral("verksident"), requested);
  db::DataSet::reopenTogether({dsetOriginalKilde, dsetVerk});
  // The lists are opened with the first work shown and then stay open. They come before the
  // details because the iconography and material grids take their texts from them.
  for (db::DataSet* ds : m_lookupSets)
    if (!ds->active()) ds->open();
  loadLookups();
  // Opened with the work: the details follow their masters from now on.
  db::DataSet::openTogether(
      {dsetKlassifikasjon, dsetKlassifikasjonsPersonForFoto, dsetKlassIkonografi, dsetKlassMateriale});
  // The thumbnail is taken from the work's own media group, or else from its source record; with
  // neither, 0 is passed on for no picture.
  QVariant unit = HasWork() ? dsetVerk->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).value() : QVariant();
  if (unit.isNull() && !dsetOriginalKilde->isEmpty())
    unit = dsetOriginalKilde->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).value();
  ShowMediagruppeThumbnail(unit.isNull() ? 0 : unit.toLongLong());
  loadControls();
  // The frame exists only after ConnectToDatabase, hence the test. An empty key tells it that no
  // work is shown.
  if (m_mediagrupper) m_mediagrupper->VisMediaGrupper(HasWork() ? QString::number(GetCurrentVerksident()) : QString());
}

// The package makes an empty card and returns its id, and the viewer then opens it like any other
// work.
void TOxavKunstverk::NyttVerk() {
  MakeNewObject([this] {
    const QVariant id = Package()->NewEmptyArkivkort(QVariant());
    IsNewWork = true;
    try {
      ViewObject(id.toString(), nullptr);
    } catch (...) {
      // The flag must fall on both ways out. Were it left standing after an error, the next change
      // of work would skip the save question.
      IsNewWork = false;
      throw;
    }
    IsNewWork = false;
  });
}

// Asks, deletes through the package and then shows an empty viewer. A work must be shown; the
// action is disabled otherwise.
void TOxavKunstverk::SlettVerk() {
  const qint64 id = GetCurrentVerksident();
  OXA_ASSERT(id > 0);
  // One transaction: the package's removal and nothing else the window held.
  if (!DeleteInOwnTransaction(SaveQuestion(),
                              QStringLiteral("Er du HELT sikker på at du ønsker å slette dette verket?"),
                              [&] { RunWithRefusalInWords([&] { Package()->FjernArkivkort(id); }); })) {
    // Kept: shown as the window now holds it, after whatever the user chose for the rest.
    RefreshObject();
    return;
  }
  ViewObject(QString(), nullptr);
}

// Writes the chosen set-up's rows into the data sets of the present work and refills the controls.
// The sets do not commit on posting, so the user can look the result over before "Lagre".
void TOxavKunstverk::KopierFraOppsett() {
  OXA_ASSERT(CopySetup != nullptr && HasWork());
  RunWithRefusalInWords([&] { CopySetup->WriteToDatasets(); });
  loadControls();
}

}  // namespace oxa
