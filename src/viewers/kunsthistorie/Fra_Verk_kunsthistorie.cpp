/*
 * Shows and edits one work card: the work row, the classification it points to, and that
 * classification's rows of persons, types, materials and iconography. InitForTable builds the data
 * sets and binds the controls, ConnectToDatabase checks the table and sets m_connected, and
 * ViewObject opens the sets from master to detail and fills the controls. Edits stay pending in
 * the session's transaction until they are saved, rolled back or discarded. User commands go
 * through runCommand, which also brings the actions up to date.
 */
#include "Fra_Verk_kunsthistorie.h"

#include "Fra_MediaGruppeEnhet_Enkel.h"

#include "ui_TframeVerkKunsthistorie.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "F_BildeInnlegging.h"
#include "F_GrunnfagsIlluVelger.h"
#include "F_KunsthistoriePerson.h"
#include "L1SqlNames.h"
#include "L1basis.h"
#include "L1misc.h"
#include "MediaGruppeFelles.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaData_Imp.h"
#include "U_Package_Kunsthistorie.h"
#include "db/DataSet.h"
#include "widgets/DataNavigator.h"
#include "widgets/PlainCellDelegate.h"
#include "widgets/DataSetModel.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QTextCursor>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

TframeVerkKunsthistorie::TframeVerkKunsthistorie(QWidget* parent)
    : TframeObjektMedMediaObjekter(parent, QStringLiteral("frameVerkKunsthistorie")),
      ui(std::make_unique<Ui::TframeVerkKunsthistorie>()) {
  // The base class has already set up its own form on this widget, so the card gets a widget of
  // its own inside the client panel.
  auto* form = new QWidget(ClientPanel());
  ui->setupUi(form);
  // A widget can have only one layout, so one that the panel already has is used again.
  auto* layout = ClientPanel()->layout() ? ClientPanel()->layout() : new QVBoxLayout(ClientPanel());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);
  auto* top = qobject_cast<QVBoxLayout*>(TopRightPanel()->layout());
  if (!top) top = new QVBoxLayout(TopRightPanel());
  top->setContentsMargins(0, 0, 0, 0);
  // Adding the tool panel to this layout moves it out of the card's form and into the frame's top
  // right corner; the stretch below keeps it at the top.
  top->addWidget(ui->pnlVerktoy);
  top->addStretch(1);
  ui->pgcSider->setCurrentIndex(0);
  ui->pgcIndre->setCurrentIndex(0);
  for (QAction* action : {ui->acNyttVerk, ui->acNyeVerk, ui->acLagre, ui->acRefresh, ui->acSlettVerk}) {
    // The shortcuts answer only while the focus is in this frame, so that two viewers in one
    // window do not compete for the same keys. Adding the actions to the frame is needed for the
    // shortcuts, and it also fills the context menu set up below.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
  }
  connect(ui->acNyttVerk, &QAction::triggered, this, [this] { runCommand([this] { NyttVerk(); }); });
  connect(ui->acNyeVerk, &QAction::triggered, this, [this] { runCommand([this] { NyeVerk(); }); });
  connect(ui->acLagre, &QAction::triggered, this, [this] { runCommand([this] { PostAndCommit(); }); });
  // Showing the same work again asks nothing by itself (the photographs' frame does so after a link
  // changed); "Oppfrisk" asks first.
  connect(ui->acRefresh, &QAction::triggered, this, [this] {
    runCommand([this] {
      AskSaveIfModified();
      RefreshObject();
    });
  });
  connect(ui->acSlettVerk, &QAction::triggered, this, [this] { runCommand([this] { SlettVerk(); }); });
  setContextMenuPolicy(Qt::ActionsContextMenu);
  // Lets eventFilter see the memo's keys before the memo does, for Ctrl+Space.
  ui->memGrunnfagsilluInfo->installEventFilter(this);
  ui->edtSted->setReadOnly(true);
}

TframeVerkKunsthistorie::~TframeVerkKunsthistorie() = default;

QAction* TframeVerkKunsthistorie::ActionNyttVerk() const { return ui->acNyttVerk; }
QAction* TframeVerkKunsthistorie::ActionLagre() const { return ui->acLagre; }
QAction* TframeVerkKunsthistorie::ActionSlettVerk() const { return ui->acSlettVerk; }

// The frame owns the data set as its Qt parent. Only editable sets report their state changes,
// since the others have no edits that could be saved.
db::DataSet* TframeVerkKunsthistorie::makeDataSet(const QString& name, const QString& sql, bool editable) {
  auto* ds = new db::DataSet(this);
  ds->setObjectName(name);
  ds->setSql(sql);
  // Everything waits for "Lagre": the card and its rows are committed together.
  ds->setCommitOnPost(false);
  ds->setReadOnly(!editable);
  // "Lagre" is there the moment something is typed, not only at the next check.
  if (editable) connect(ds, &db::DataSet::stateChanged, this, [this] { UpdateActions(); });
  return ds;
}

// Makes an editable set that follows a master: the value of masterField in the master's current
// row goes into the SQL variable. For the persons, VERKSIDENT of the classification row becomes
// :verksident. New rows in the detail tables take their keys from one shared sequence, detalj_seq
// in the table's schema.
db::DataSet* TframeVerkKunsthistorie::detail(const QString& name, const QString& sql, const QString& table,
                                             const QString& key, db::DataSet* master, const QString& masterField,
                                             const QString& variable) {
  db::DataSet* ds = makeDataSet(name, sql, true);
  ds->declareVariable(variable, db::DataType::Integer);
  // The select may join other tables, as the persons' does with PERSON, so the one table to be
  // written is named here.
  ds->setUpdatingTable(m_schema + QLatin1Char('.') + table);
  ds->setKeyFields(key);
  ds->setSequenceField(key, m_schema + QStringLiteral(".detalj_seq"));
  ds->setMaster(master, {masterField}, {variable});
  return ds;
}

// Builds everything that depends on the table's schema but opens nothing. It must run before
// ConnectToDatabase, which uses dsetOriginalKilde, and the base call comes first because it sets
// MetaTable().
void TframeVerkKunsthistorie::InitForTable(TOXA_MetaController* metaController, int tableID) {
  TframeObjektMedMediaObjekter::InitForTable(metaController, tableID);
  OXA_ASSERT_MSG(MetaTable() != nullptr, QStringLiteral("Fremviseren har ingen tabell"));
  m_schema = MetaTable()->SKJEMA().toLower();
  // The schema name becomes part of the SQL text, where a bind variable cannot stand for it, so
  // anything but a plain name is refused before the first statement is built.
  if (!IsPlainSqlName(m_schema)) throw Exception(QStringLiteral("Ugyldig skjemanavn i modellen: ") + m_schema);
  const QString s = m_schema + QLatin1Char('.');

  dsetVerk = makeDataSet(
      QStringLiteral("dsetVerk"),
      QStringLiteral("select v.verksident::text rowid, v.* from %1verk_ny v where verksident=:verksident").arg(s),
      true);
  dsetVerk->declareVariable(QStringLiteral("verksident"), db::DataType::Integer);
  dsetVerk->setUpdatingTable(s + QStringLiteral("verk_ny"));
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
  // The work row decides which classification is shown: SISTE_KLASSIFIKASJON holds its key. While
  // that field is null there is no classification to show, which is why ViewObject has one made
  // before it opens this set.
  dsetKlassifikasjon->setMaster(dsetVerk, {QStringLiteral("SISTE_KLASSIFIKASJON")},
                                {QStringLiteral("klassifikasjons_ident")});

  // The persons belong to the work by VERKSIDENT, but their master is the classification row,
  // which carries that number too. Without a classification the person grid therefore has no work
  // to follow.
  dsetKlassifikasjonsPersonForFoto =
      detail(QStringLiteral("dsetKlassifikasjonsPersonForFoto"),
             QStringLiteral(
                 "SELECT VERK_PERSON.VERK_PERSON_ID::text ROWID, VERK_PERSON.VERK_PERSON_ID, VERK_PERSON.VERKSIDENT, "
                 "VERK_PERSON.PERSON_ID, PERSON.NAVN, VERK_PERSON.PERSONROLLE_ID FROM %1VERK_PERSON VERK_PERSON "
                 "JOIN %1PERSON PERSON ON VERK_PERSON.person_id=PERSON.person_id "
                 "WHERE VERK_PERSON.verksident=:verksident ORDER BY VERK_PERSON.VERK_PERSON_ID")
                 .arg(s),
             QStringLiteral("verk_person"), QStringLiteral("VERK_PERSON_ID"), dsetKlassifikasjon,
             QStringLiteral("VERKSIDENT"), QStringLiteral("verksident"));
  dsetKlassKunstverktype = detail(
      QStringLiteral("dsetKlassKunstverktype"),
      QStringLiteral("SELECT kt.klass_kunstverk_type_id::text rowid, kt.* FROM %1klassifikasjon_kunstverk_type kt "
                     "where klassifikasjons_ident=:klassifikasjons_ident order by klass_kunstverk_type_id")
          .arg(s),
      QStringLiteral("klassifikasjon_kunstverk_type"), QStringLiteral("KLASS_KUNSTVERK_TYPE_ID"), dsetKlassifikasjon,
      QStringLiteral("KLASSIFIKASJONS_IDENT"), QStringLiteral("klassifikasjons_ident"));
  // In this table and the iconography table the column is called klassifikasjons_id, while the
  // master's field is KLASSIFIKASJONS_IDENT; the two names are paired here and must not be evened
  // out.
  dsetKlassMateriale = detail(QStringLiteral("dsetKlassMateriale"),
                              QStringLiteral(
                                  "SELECT km.klass_materiale_id::text rowid, km.* FROM %1klassifikasjon_materiale km "
                                  "where klassifikasjons_id=:klassifikasjons_id order by klass_materiale_id")
                                  .arg(s),
                              QStringLiteral("klassifikasjon_materiale"), QStringLiteral("KLASS_MATERIALE_ID"),
                              dsetKlassifikasjon, QStringLiteral("KLASSIFIKASJONS_IDENT"),
                              QStringLiteral("klassifikasjons_id"));
  dsetKlassIkonografi =
      detail(QStringLiteral("dsetKlassIkonografi"),
             QStringLiteral("SELECT ki.klass_ikonografi_id::text rowid, ki.* FROM %1klassifikasjon_ikonografi ki "
                            "where klassifikasjons_id=:klassifikasjons_id order by klass_ikonografi_id")
                 .arg(s),
             QStringLiteral("klassifikasjon_ikonografi"), QStringLiteral("KLASS_IKONOGRAFI_ID"), dsetKlassifikasjon,
             QStringLiteral("KLASSIFIKASJONS_IDENT"), QStringLiteral("klassifikasjons_id"));
  // This set has no master. ConnectToDatabase gives it the table's ID and ViewObject the row's,
  // and it serves as the second source for the thumbnail.
  dsetOriginalKilde = makeDataSet(
      QStringLiteral("dsetOriginalKilde"),
      QStringLiteral("select * from %1felles__original_kilde where TABELL_ID_BESKRIVELSE=:TABELL_ID_BESKRIVELSE "
                     "and RAD_ID_BESKRIVELSE=:RAD_ID_BESKRIVELSE")
          .arg(s),
      false);
  dsetOriginalKilde->declareVariable(QStringLiteral("TABELL_ID_BESKRIVELSE"), db::DataType::Integer);
  dsetOriginalKilde->declareVariable(QStringLiteral("RAD_ID_BESKRIVELSE"), db::DataType::Integer);

  // Each set made here is also put in m_lookupSets, the list that ViewObject opens. A lookup set
  // made in another way would stay closed, and its box would stay empty.
  const auto lookupSet = [&](const QString& name, const QString& sql) {
    db::DataSet* ds = makeDataSet(name, sql.arg(s), false);
    m_lookupSets.push_back(ds);
    return ds;
  };
  db::DataSet* types = lookupSet(QStringLiteral("dsetKunstverkType"),
                                 QStringLiteral("SELECT * FROM %1kunstverk_type order by kunstverk_type"));
  // Opened with the others, so that "Samling og museer" and the "Rolle" column show their texts.
  db::DataSet* collections = lookupSet(QStringLiteral("dsetSamling"),
                                       QStringLiteral("SELECT * FROM %1samling order by samling"));
  db::DataSet* iconography = lookupSet(QStringLiteral("dsetIkonografi"),
                                       QStringLiteral("SELECT ikonografi_id, iko_kat from %1iko_kat order by iko_kat"));
  db::DataSet* materials = lookupSet(
      QStringLiteral("dsetMateriale"),
      QStringLiteral("SELECT material_teknikk_id, material_teknikk from %1material_teknikk order by material_teknikk"));
  db::DataSet* schools = lookupSet(QStringLiteral("dsetSkole"), QStringLiteral("SELECT * FROM %1skole order by navn"));
  db::DataSet* places = lookupSet(QStringLiteral("dsetSted"),
                                  QStringLiteral("SELECT * FROM %1sted order by lokalitet"));
  db::DataSet* roles = lookupSet(QStringLiteral("dsetPersonRolle"),
                                 QStringLiteral("SELECT * FROM %1PERSONROLLE order by navn"));

  bindLookup(ui->cboSkole, schools, QStringLiteral("SKOLE_ID"), QStringLiteral("NAVN"), QStringLiteral("SKOLE_ID"));
  bindLookup(ui->cboSamling, collections, QStringLiteral("SAMLING_ID"), QStringLiteral("SAMLING"),
             QStringLiteral("SAMLING_ID"));
  // Storage place and provenance choose from the same list of places but write different fields of
  // the classification.
  bindLookup(ui->cboOppbevaringssted, places, QStringLiteral("STED_ID"), QStringLiteral("LOKALITET"),
             QStringLiteral("OPPBEVARINGSSTED_ID"));
  bindLookup(ui->cboProveniens, places, QStringLiteral("STED_ID"), QStringLiteral("LOKALITET"),
             QStringLiteral("PROVENIENS_ID"));

  // The rows store only the ID; the added fields show the matching text from the lookup set. The
  // grids below show these fields by name, so the names here, in the setUpGrid calls and in its
  // caption table must agree.
  dsetKlassifikasjonsPersonForFoto->addLookupField(QStringLiteral("RolleNavn"), QStringLiteral("PERSONROLLE_ID"), roles,
                                                   QStringLiteral("PERSONROLLE_ID"), QStringLiteral("NAVN"));
  dsetKlassKunstverktype->addLookupField(QStringLiteral("Klass_verktype_verktype"), QStringLiteral("KUNSTVERK_TYPE_ID"),
                                         types, QStringLiteral("KUNSTVERK_TYPE_ID"), QStringLiteral("KUNSTVERK_TYPE"));
  dsetKlassIkonografi->addLookupField(QStringLiteral("Klass_Iko_Ikonografi"), QStringLiteral("IKONOGRAFI_ID"),
                                      iconography, QStringLiteral("IKONOGRAFI_ID"), QStringLiteral("IKO_KAT"));
  dsetKlassMateriale->addLookupField(QStringLiteral("Klass_Materiale_Materiale"), QStringLiteral("MATERIAL_TEKNIKK_ID"),
                                     materials, QStringLiteral("MATERIAL_TEKNIKK_ID"),
                                     QStringLiteral("MATERIAL_TEKNIKK"));

  m_verkLinks = new TOxaFieldLinks(dsetVerk, this);
  m_verkLinks->link(ui->edtAnnenArkivident, QStringLiteral("ANNEN_ARKIVIDENT"));
  m_klassLinks = new TOxaFieldLinks(dsetKlassifikasjon, this);
  m_klassLinks->link(ui->memTittel, QStringLiteral("TITTEL"));
  m_klassLinks->link(ui->memMotiv, QStringLiteral("MOTIV"));
  m_klassLinks->link(ui->memGrunnfagsilluInfo, QStringLiteral("GRUNNFAGSILLU_INFO"));
  m_klassLinks->link(ui->edtGrunnfagsillu, QStringLiteral("GRUNNFAGSILLU"));
  m_klassLinks->link(ui->edtDatering, QStringLiteral("DATERING"));
  m_klassLinks->link(ui->edtSted, QStringLiteral("STED"));
  m_klassLinks->link(ui->edtKulturkode, QStringLiteral("KULTURKODE"));
  m_klassLinks->link(ui->edtMaal, QStringLiteral("MAAL"));
  m_klassLinks->link(ui->cboLandskode, QStringLiteral("LANDSKODE"));
  m_klassLinks->link(ui->cboAarhundre, QStringLiteral("AARHUNDRE"));
  m_klassLinks->link(ui->cboTeknikkKode, QStringLiteral("TEKNIKK_KODE"));

  // The clicked signal comes from the user and not from setChecked, so loading the box does not
  // start an edit. The controls are loaded again afterwards, so that a refused change puts the box
  // back to what the field holds.
  connect(ui->chkBegrensTilgang, &QCheckBox::clicked, this, [this](bool checked) {
    runCommand([&] {
      RunWithRefusalInWords([&] {
        dsetVerk->edit();
        dsetVerk->fieldByName(QStringLiteral("BEGRENS_TILGANG"))
            .setValue(checked ? QStringLiteral("1") : QStringLiteral("0"));
      });
    });
    loadControls();
  });

  setUpGrid(ui->grdPersoner, dsetKlassifikasjonsPersonForFoto, {QStringLiteral("NAVN"), QStringLiteral("RolleNavn")});
  setUpGrid(ui->grdKunstverktype, dsetKlassKunstverktype, {QStringLiteral("Klass_verktype_verktype")});
  setUpGrid(ui->grdMateriale, dsetKlassMateriale,
            {QStringLiteral("Klass_Materiale_Materiale"), QStringLiteral("SPESIFISERING")});
  setUpGrid(ui->grdIkonografi, dsetKlassIkonografi, {QStringLiteral("Klass_Iko_Ikonografi")});
  const QList<widgets::DataNavigator::Button> buttons = {widgets::DataNavigator::Insert, widgets::DataNavigator::Delete,
                                                         widgets::DataNavigator::Post, widgets::DataNavigator::Cancel,
                                                         widgets::DataNavigator::Refresh};
  const std::pair<widgets::DataNavigator*, db::DataSet*> navigators[] = {{ui->navPersoner,
                                                                          dsetKlassifikasjonsPersonForFoto},
                                                                         {ui->navKunstverktype, dsetKlassKunstverktype},
                                                                         {ui->navMateriale, dsetKlassMateriale},
                                                                         {ui->navIkonografi, dsetKlassIkonografi}};
  for (const auto& [navigator, ds] : navigators) {
    navigator->setDataSet(ds);
    navigator->setVisibleButtons(buttons);
    // The navigators' commands get the same error handling and the same refresh of the actions as
    // the frame's own commands.
    navigator->setRunner(
        [this](const std::function<void()>& command) { runCommand([&] { RunWithRefusalInWords(command); }); });
  }
  setUpPersons(roles);
}

// Completes the person grid after setUpGrid has given it a model: a search for the name cell, a
// list for the role cell, and an insert button that goes directly to the search. The navigator
// must have its data set and buttons before this runs.
void TframeVerkKunsthistorie::setUpPersons(db::DataSet* roles) {
  db::DataSet* persons = dsetKlassifikasjonsPersonForFoto;
  // A row without its person or its role is refused in the card's words, before the server is asked.
  KrevPersonOgRolle(persons);
  auto* model = qobject_cast<widgets::DataSetModel*>(ui->grdPersoner->model());
  OXA_ASSERT(model != nullptr);
  // The new person without the comment panel.
  TPersonSoekOppsett search = KunsthistoriePersonSoek([this] { return GetDBServices(); }, m_schema, false);
  m_personer = new TOxaPersonGridDatasetAndSearchDialogController([this] { return GetDBServices(); }, ui->grdPersoner,
                                                                  [model, persons](int column) {
                                                                    // A grid column is not the same as a field's index,
                                                                    // so the model translates it. A column without a
                                                                    // field gives an empty name.
                                                                    const int field = model->fieldOfColumn(column);
                                                                    return field >= 0
                                                                               ? persons->field(field)->fieldName()
                                                                               : QString();
                                                                  },
                                                                  std::move(search), QStringLiteral("NAVN"),
                                                                  QStringLiteral("PERSON_ID"), persons, this);
  m_personer->Runner = [this](const std::function<void()>& pick) { runCommand(pick); };
  // Picking a person may also settle the classification's country code.
  m_personer->OnPicked = [this] { FillLandskodeFromPerson(); };
  m_personer->SetNameCellSearch(true);
  // The role is chosen from the roles' list.
  QStyledItemDelegate* role = LagOppslagsDelegat(this, roles, QStringLiteral("NAVN"));
  // Keeps the role list on the column that shows RolleNavn, wherever a reset puts it. If the field
  // moves from column 5 to column 4, the first loop takes the delegate off 5 and the last step
  // sets it on 4. When the field is not there (a negative column), the delegate is only removed.
  const auto placeRole = [this, model, role] {
    const int col = model->columnOfField(QStringLiteral("RolleNavn"));
    for (int c = 0; c < model->columnCount(); ++c)
      if (c != col && ui->grdPersoner->itemDelegateForColumn(c) == role)
        ui->grdPersoner->setItemDelegateForColumn(c, nullptr);
    if (col >= 0 && ui->grdPersoner->itemDelegateForColumn(col) != role)
      ui->grdPersoner->setItemDelegateForColumn(col, role);
  };
  connect(model, &QAbstractItemModel::modelReset, this, placeRole);
  connect(model, &QAbstractItemModel::headerDataChanged, this, placeRole);
  // Run once by hand as well, for the columns the model may already have before the first signal.
  placeRole();
  // "+" makes the row and searches for its person at once; the role is chosen in the row.
  QToolButton* insert = ui->navPersoner->button(widgets::DataNavigator::Insert);
  // Removes the navigator's own handler for the button; otherwise one click would run both that
  // and the handler below. The new handler therefore has to call runCommand itself.
  disconnect(insert, &QToolButton::clicked, nullptr, nullptr);
  connect(insert, &QToolButton::clicked, this, [this, persons] {
    runCommand([this, persons] {
      if (!persons->active()) return;
      // The row is made first, so that the person found has a row to go into. If the append is
      // refused, the exception skips the search.
      RunWithRefusalInWords([persons] { persons->append(); });
      ui->grdPersoner->setFocus(Qt::OtherFocusReason);
      m_personer->PickFrom(QString(), false);
    });
  });
}

void TframeVerkKunsthistorie::FillLandskodeFromPerson() {
  // The controls are loaded again only when the helper answers true, so that the new code shows.
  if (FyllLandskodeFraPerson(*GetDBServices(), m_schema, dsetKlassifikasjonsPersonForFoto, dsetKlassifikasjon))
    loadControls();
}

// Gives a grid its model and shows only the named fields, in the data set's own column order. The
// captions and hidden columns are set again after each reset or header change, because the fields
// are known only once the data set has them.
void TframeVerkKunsthistorie::setUpGrid(QTableView* view, db::DataSet* dataSet, const QStringList& shown) {
  auto* model = new widgets::DataSetModel(dataSet, view);
  model->setPostOnEdit(false);
  view->setModel(model);
  widgets::ShowRowsOnOneLine(view);
  view->verticalHeader()->hide();
  connect(model, &widgets::DataSetModel::errorOccurred, this, [](const QString& message) { ShowMessage(message); });
  const auto columns = [view, model, dataSet, shown] {
    // One table serves all four grids; findField skips the names that a grid's data set does not
    // have.
    static const std::pair<const char*, const char*> captions[] = {{"NAVN", "Navn"},
                                                                   {"RolleNavn", "Rolle"},
                                                                   {"Klass_verktype_verktype", "Kunstverktype"},
                                                                   {"Klass_Materiale_Materiale", "Materiale/Teknikk"},
                                                                   {"SPESIFISERING", "Spesifisering"},
                                                                   {"Klass_Iko_Ikonografi", "Ikonografi"}};
    for (const auto& [name, caption] : captions)
      if (db::Field* f = dataSet->findField(QLatin1String(name))) f->setDisplayLabel(QString::fromUtf8(caption));
    for (int col = 0; col < model->columnCount(); ++col) {
      const int field = model->fieldOfColumn(col);
      const QString name = field >= 0 ? dataSet->field(field)->fieldName() : QString();
      // A column without a field has an empty name, which is not in the list, so it is hidden
      // together with the ID columns.
      view->setColumnHidden(col, !shown.contains(name, Qt::CaseInsensitive));
    }
  };
  connect(model, &QAbstractItemModel::modelReset, view, columns);
  connect(model, &QAbstractItemModel::headerDataChanged, view, columns);
}

// Ties a box to one field of the classification. The binding is remembered for loadLookups, which
// fills the box, and loadControls, which selects the item; the handler here goes the other way and
// writes the chosen ID.
void TframeVerkKunsthistorie::bindLookup(QComboBox* combo, db::DataSet* lookup, const QString& keyField,
                                         const QString& textField, const QString& field) {
  m_lookups.push_back({combo, lookup, keyField, textField, field});
  // The activated signal comes when the user chooses, not when code sets the index. The reload at
  // the end shows what the field really holds, so a refused choice does not stay in the box.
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
}

// Refills the boxes with the text as the item and the ID as its data. Clearing removes the
// selection while the signals are blocked, so loadControls must follow to select the current
// values again.
void TframeVerkKunsthistorie::loadLookups() {
  for (const Lookup& l : m_lookups) {
    const QSignalBlocker block(l.combo);
    l.combo->clear();
    if (!l.lookup->active()) continue;
    // All rows are fetched before the loop, which goes by recordCount; otherwise the box could end
    // with the rows fetched so far.
    l.lookup->fetchAll();
    const int key = l.lookup->fieldByName(l.keyField).index();
    const int text = l.lookup->fieldByName(l.textField).index();
    for (int r = 0; r < l.lookup->recordCount(); ++r)
      l.combo->addItem(l.lookup->textAt(r, text), l.lookup->valueAt(r, key));
  }
}

// Copies the data sets into the controls and writes nothing back: m_loading and the signal
// blockers keep the handlers quiet meanwhile. The access box depends on there being a work, the
// lookup boxes on there being a classification row.
void TframeVerkKunsthistorie::loadControls() {
  m_loading = true;
  m_verkLinks->load();
  m_klassLinks->load();
  const bool klass = dsetKlassifikasjon->active() && !dsetKlassifikasjon->isEmpty();
  {
    const QSignalBlocker block(ui->chkBegrensTilgang);
    ui->chkBegrensTilgang->setEnabled(HasWork());
    // Only the text "1" checks the box; a null field or another value leaves it unchecked, as does
    // having no work.
    ui->chkBegrensTilgang->setChecked(
        HasWork() && dsetVerk->fieldByName(QStringLiteral("BEGRENS_TILGANG")).asString() == QStringLiteral("1"));
  }
  for (const Lookup& l : m_lookups) {
    const QSignalBlocker block(l.combo);
    l.combo->setEnabled(klass);
    const QVariant value = klass ? dsetKlassifikasjon->fieldByName(l.field).value() : QVariant();
    // The ID is looked for as a 64-bit integer first and, if no item matches, once more in the
    // form the field holds. A null or unknown ID leaves the box without a choice, index -1.
    l.combo->setCurrentIndex(value.isNull() ? -1 : l.combo->findData(value.toLongLong()));
    if (!value.isNull() && l.combo->currentIndex() < 0) l.combo->setCurrentIndex(l.combo->findData(value));
  }
  m_loading = false;
}

// Fills a box with the values of a one-column list. The placeholders are numbered, not in reading
// order: with column and table both LANDSKODE, the statement is SELECT LANDSKODE FROM
// schema.LANDSKODE ORDER BY 1.
void TframeVerkKunsthistorie::fillPickList(QComboBox* combo, const QString& table, const QString& column) {
  QStringList values;
  GetDBServices()->FillStrings(QStringLiteral("SELECT %2 FROM %1.%3 ORDER BY 1").arg(m_schema, column, table), values,
                               false, 0);
  // The text shown is kept across the refill and put back while signals are blocked, so that
  // filling the list does not look like a choice by the user.
  const QString text = combo->currentText();
  const QSignalBlocker block(combo);
  combo->clear();
  combo->addItems(values);
  combo->setCurrentText(text);
}

// The way in for commands from actions, boxes and navigators. The actions are updated afterwards
// because a command may change both the work shown and what is pending.
void TframeVerkKunsthistorie::runCommand(const std::function<void()>& command) {
  RunHandled(command);
  UpdateActions();
}

// May run before a browser is set, since state changes of the data sets lead here too; the null
// test must therefore stand before SaveHasWork. New works need only the connection, while refresh
// and delete also need a work on show.
void TframeVerkKunsthistorie::UpdateActions() {
  const bool work = m_connected && HasWork();
  ui->acRefresh->setEnabled(work);
  ui->acSlettVerk->setEnabled(work);
  ui->acNyttVerk->setEnabled(m_connected);
  ui->acNyeVerk->setEnabled(m_connected);
  // The window's open transaction too (a photograph unlinked in the frame): the same pending as
  // the save question's.
  const auto services = GetDBServices();
  ui->acLagre->setEnabled(services && m_connected && SaveHasWork(*services, this));
}

void TframeVerkKunsthistorie::ConnectToDatabase() {
  OXA_ASSERT(GetDBServices() != nullptr);
  OXA_ASSERT(MetaTable() != nullptr);
  // Cleared first and set again only as the last step. A failure on the way, or a table that is
  // refused, thus leaves the actions off and makes ViewObject show nothing.
  m_connected = false;
  TframeObjektMedMediaObjekter::ConnectToDatabase();
  // The actions follow the session as the session tells its work, whatever changed it (a typed
  // edit, a photograph unlinked in the frame).
  QObject::disconnect(m_workWatch);
  m_workWatch = WatchPendingWork(*GetDBServices(), this, [this] { UpdateActions(); });
  dsetOriginalKilde->setVariable(QStringLiteral("TABELL_ID_BESKRIVELSE"), MetaTable()->TABELL_ID());
  // The work cards carry persons of universe 2; another table is refused in words, and the
  // viewer stays empty.
  const int universe = MetaTable()->GetPersonUniverseForMediaCard();
  if (universe != 2) {
    ShowMessage(QStringLiteral("Tabellen %1 kan ikke vises her: verkskortene må ha personunivers 2, tabellen har %2.")
                    .arg(MetaTable()->GetSchemaQualifiedName())
                    .arg(universe));
    UpdateActions();
    return;
  }
  // The work's photographs, for this viewer's table as a media-card table.
  if (!m_mediagrupper)
    m_mediagrupper = LagMediaGruppeEnhetForMediakort(ui->pnlMediaGruppe, GetDBServices(), MetaTable(), this);
  fillPickList(ui->cboAarhundre, QStringLiteral("AARHUNDRE"), QStringLiteral("AARHUNDRE"));
  fillPickList(ui->cboLandskode, QStringLiteral("LANDSKODE"), QStringLiteral("LANDSKODE"));
  fillPickList(ui->cboTeknikkKode, QStringLiteral("TEKNIKK_KODE"), QStringLiteral("TEKNIKK_KODE"));
  m_connected = true;
  UpdateActions();
}

// The package object is made at first use and then kept, but it is given the session on each call,
// because a new browser may have brought other services.
kunsthistorie::TKunsthistorie* TframeVerkKunsthistorie::Package() {
  if (!m_package) m_package = new kunsthistorie::TKunsthistorie(this);
  const auto services = std::dynamic_pointer_cast<IOxaOracleDOADBServices>(GetDBServices());
  OXA_ASSERT(services != nullptr);
  m_package->SetSession(services->GetSession());
  return m_package;
}

// Answers 0 when no work is shown. A work row without its key is an internal error and is not
// reported as 0, which would look like an empty viewer.
qint64 TframeVerkKunsthistorie::GetCurrentVerksident() {
  if (!HasWork()) return 0;
  const db::Field& f = dsetVerk->fieldByName(QStringLiteral("VERKSIDENT"));
  if (f.isNull()) RaiseInternalError(QStringLiteral("ingen gjeldende verksident"));
  return f.asInteger();
}

// The pointer is tested too, because the data set does not exist before InitForTable.
bool TframeVerkKunsthistorie::HasWork() { return dsetVerk && dsetVerk->active() && !dsetVerk->isEmpty(); }

void TframeVerkKunsthistorie::GetCurrentObjectID(QString& id) {
  const qint64 verksident = GetCurrentVerksident();
  // The empty text is what HasCurrentObject takes as no object, so 0 must not go out as "0".
  id = verksident == 0 ? QString() : QString::number(verksident);
}

void TframeVerkKunsthistorie::PostAndCommit() {
  // If the save throws, the reload is skipped and the controls keep what the user typed.
  RunWithRefusalInWords([&] { SavePendingWork(); });
  loadControls();
}

// Replaces the base's plain showing with the real save, so a yes to the save question on closing
// or on changing work ends here.
void TframeVerkKunsthistorie::SaveChanges() { PostAndCommit(); }

// Shows the work with the given key; an empty key becomes 0 and is used to empty the viewer.
// Pending edits are settled before any set is closed. Then the work row is read, a missing
// classification is made, lookups and details are opened, and the controls are filled last. The
// order matters: each step uses what the one before it opened.
void TframeVerkKunsthistorie::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) {
  if (!m_connected) {
    // Refused at connection: nothing is shown.
    dsetVerk->close();
    loadControls();
    return;
  }
  bool isNumber = false;
  const qint64 requested = key.isEmpty() ? 0 : key.toLongLong(&isNumber);
  if (!key.isEmpty() && !isNumber) throw Exception(QStringLiteral("'%1' er ikke et gyldig verksident").arg(key));
  // The sets are closed below, so edits still being typed have to be posted first or they would go
  // with the rows. Posting does not commit, because the sets have commit-on-post turned off.
  if (HasWork() && requested != 0 && requested == GetCurrentVerksident()) {
    // The same work again (a photograph unlinked or added in the frame): what was typed stays
    // pending with it.
    GetDBServices()->PostPendingEdits(this);
  } else if (!IsNewWork) {
    // Another work is about to replace this one. A cancel leaves by exception here, while the old
    // work is still open. A work just made by NyttVerk does not get the question, since its own
    // uncommitted card is part of what is pending.
    AskSaveIfModified();
  }
  dsetOriginalKilde->close();
  dsetOriginalKilde->setVariable(QStringLiteral("RAD_ID_BESKRIVELSE"), requested);
  dsetOriginalKilde->open();
  dsetVerk->close();
  dsetVerk->setVariable(QStringLiteral("verksident"), requested);
  dsetVerk->open();
  if (requested != 0 && HasWork() && dsetVerk->fieldByName(QStringLiteral("SISTE_KLASSIFIKASJON")).isNull() &&
      !m_klassifikasjonLaget.contains(requested) && (IsNewWork || !HasPendingWork())) {
    // The card's classification is made once and committed on its own. With anything else
    // pending (the same work shown again after a change of its links) it waits for a showing
    // with nothing pending: the commit would take the user's edits along. A new work is made and
    // committed with it.
    m_klassifikasjonLaget.insert(requested);
    const auto services = GetDBServices();
    try {
      RunWithRefusalInWords([&] {
        Package()->NewKlassifikasjon(requested);
        services->Commit();
      });
    } catch (...) {
      // For a new work the rollback takes the card as well, since both are in the same
      // transaction. NyttVerk gets the exception and clears its flag.
      services->Rollback();
      throw;
    }
    // The row was read before the package ran. It is read again so that SISTE_KLASSIFIKASJON is
    // there for the classification set, which is opened further down and follows that field.
    dsetVerk->refresh();
    if (dsetVerk->fieldByName(QStringLiteral("SISTE_KLASSIFIKASJON")).isNull())
      ShowMessage(QStringLiteral("Verket %1 har fortsatt ingen klassifikasjon: pakken KUNSTHISTORIE laget den ikke.")
                      .arg(requested));
  }
  // The lookup sets are opened at the first showing and kept open for later works. They come
  // before the details, whose lookup fields take their texts from them.
  for (db::DataSet* ds : m_lookupSets)
    if (!ds->active()) ds->open();
  loadLookups();
  // The classification stands first because the four others take their variable from its row. A
  // set that is already active is left as it is.
  for (db::DataSet* ds : {dsetKlassifikasjon, dsetKlassifikasjonsPersonForFoto, dsetKlassKunstverktype,
                          dsetKlassMateriale, dsetKlassIkonografi})
    if (!ds->active()) ds->open();
  // The work's own media unit comes first, then the one in the original source row, and 0 when
  // neither has one. With null in the work and 57 in the source row, the thumbnail gets 57.
  QVariant unit = HasWork() ? dsetVerk->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).value() : QVariant();
  if (unit.isNull() && !dsetOriginalKilde->isEmpty())
    unit = dsetOriginalKilde->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).value();
  ShowMediagruppeThumbnail(unit.isNull() ? 0 : unit.toLongLong());
  // Must come after loadLookups, because selecting an ID means finding it among the items filled
  // there.
  loadControls();
  if (m_mediagrupper) m_mediagrupper->VisMediaGrupper(HasWork() ? QString::number(GetCurrentVerksident()) : QString());
  UpdateActions();
}

void TframeVerkKunsthistorie::NyttVerk() {
  MakeNewObject([this] {
    const QVariant id = Package()->NewEmptyArkivkort(QVariant(), QVariant());
    // Set only while the new card is shown, and cleared on both ways out. Left on, it would make
    // the next ViewObject drop the save question and commit pending edits along with a
    // classification.
    IsNewWork = true;
    try {
      ViewObject(id.toString(), nullptr);
    } catch (...) {
      IsNewWork = false;
      throw;
    }
    IsNewWork = false;
  });
}

void TframeVerkKunsthistorie::NyeVerk() {
  // The new pictures are to be tied to cards in this viewer's table, so its ID goes along as the
  // target.
  TBildeInnleggingMaal maal;
  maal.mediakortTabellId = MetaTable()->TABELL_ID();
  TfrmBildeInnlegging::ShowBildeInnlegging(GetDBServices(), maal, this);
}

void TframeVerkKunsthistorie::SlettVerk() {
  // Taken before the question is asked, since the removal needs the number whatever happens to the
  // data sets meanwhile. The assertion stops a call without a work.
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
  // The removed row is still loaded at this point; the empty key closes it and leaves the viewer
  // without a work.
  ViewObject(QString(), nullptr);
}

bool TframeVerkKunsthistorie::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->memGrunnfagsilluInfo && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+Space still goes to the memo. Returning
    // true keeps the key from the memo, which would otherwise handle it too.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::ControlModifier) {
      runCommand([this] { InsertIllustrationInfo(); });
      return true;
    }
  }
  return TframeObjektMedMediaObjekter::eventFilter(watched, event);
}

// Puts the text picked in the dialog in at the caret. With "abcd", the caret at 2 and "XY" picked,
// the memo gets "abXYcd" and the caret ends at 4, after the new text. A cancelled dialog or an
// empty pick changes nothing.
void TframeVerkKunsthistorie::InsertIllustrationInfo() {
  OXA_ASSERT(dsetKlassifikasjon->active());
  QString picked;
  if (!ShowGrunnfagsIlluVelger(GetDBServices(), m_schema, picked) || picked.isEmpty()) return;
  QPlainTextEdit* memo = ui->memGrunnfagsilluInfo;
  const QString text = memo->toPlainText();
  const int caret = memo->textCursor().position();
  // The memo writes its text into the field as it changes.
  memo->setPlainText(text.left(caret) + picked + text.mid(caret));
  // Setting the whole text moves the caret to the start, so it is placed again from the position
  // saved before.
  QTextCursor cursor = memo->textCursor();
  cursor.setPosition(caret + int(picked.size()));
  memo->setTextCursor(cursor);
}

}  // namespace oxa
