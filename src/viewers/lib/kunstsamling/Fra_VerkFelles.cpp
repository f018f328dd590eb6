/*
 * The common ground of the frames that show one work: builds its data sets, ties them to grids,
 * combo boxes and navigators, and runs the commands for new, save, refresh and delete. readSchema
 * must come first, since the builders paste m_schema into their SQL. The work's set is master of
 * the classification's set, and edits wait in the sets until PostAndCommit. Commands pass through
 * runCommand, which brings the actions up to date afterwards. A reading of a work is framed by
 * beginReading, which deals with pending edits, and showWorkRead, which fills the controls.
 */
#include "Fra_VerkFelles.h"

#include "Fra_MediaGruppeEnhet_Enkel.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "L1SqlNames.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "MediaGruppeFelles.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DOABasis.h"
#include "OXA_DBControls.h"
#include "OXA_MetaDataModel.h"
#include "db/DataSet.h"
#include "widgets/DataSetModel.h"
#include "widgets/PlainCellDelegate.h"

#include <QtCore/QSet>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

TframeVerkFelles::TframeVerkFelles(QWidget* parent, const QString& designName)
    : TframeObjektMedMediaObjekter(parent, designName) {}

TframeVerkFelles::~TframeVerkFelles() = default;

void TframeVerkFelles::placeForm(QWidget* form, QWidget* tools) {
  // A widget can have only one layout, so one that is already there is reused.
  auto* layout = ClientPanel()->layout() ? ClientPanel()->layout() : new QVBoxLayout(ClientPanel());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);
  auto* top = qobject_cast<QVBoxLayout*>(TopRightPanel()->layout());
  if (!top) top = new QVBoxLayout(TopRightPanel());
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(tools);
  // The stretch takes the spare height and keeps the tools at the top.
  top->addStretch(1);
}

void TframeVerkFelles::setUpWorkActions(const QList<QAction*>& actions, QAction* nytt, QAction* lagre, QAction* refresh,
                                        QAction* slett) {
  for (QAction* action : actions) {
    // With this context a shortcut works while the focus is in the widget that holds the action or
    // in a child of it. That is why the actions are also added to the frame itself.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
  }
  connect(nytt, &QAction::triggered, this, [this] { runCommand([this] { NyttVerk(); }); });
  connect(lagre, &QAction::triggered, this, [this] { runCommand([this] { PostAndCommit(); }); });
  // Showing the same work again asks nothing by itself (the photographs' frame does so after a link
  // changed); "Oppfrisk" asks first.
  connect(refresh, &QAction::triggered, this, [this] {
    runCommand([this] {
      AskSaveIfModified();
      RefreshObject();
    });
  });
  connect(slett, &QAction::triggered, this, [this] { runCommand([this] { SlettVerk(); }); });
}

// Stores the schema without a dot and returns it with one: "KUNST" in the model gives "kunst" in
// m_schema and "kunst." as the result. The name is checked here because it is pasted into SQL from
// then on.
QString TframeVerkFelles::readSchema() {
  OXA_ASSERT_MSG(MetaTable() != nullptr, QStringLiteral("Fremviseren har ingen tabell"));
  m_schema = MetaTable()->SKJEMA().toLower();
  if (!IsPlainSqlName(m_schema)) throw Exception(QStringLiteral("Ugyldig skjemanavn i modellen: ") + m_schema);
  return m_schema + QLatin1Char('.');
}

// The frame owns the set. Nothing is opened here, so the caller can still declare variables, keys
// and a master.
db::DataSet* TframeVerkFelles::makeDataSet(const QString& name, const QString& sql, bool editable) {
  auto* ds = new db::DataSet(this);
  ds->setObjectName(name);
  ds->setSql(sql);
  // Everything waits for "Lagre": the work and its rows are committed together.
  ds->setCommitOnPost(false);
  ds->setReadOnly(!editable);
  // "Lagre" is there the moment something is typed, not only at the next check.
  if (editable)
    connect(ds, &db::DataSet::stateChanged, this, [this] {
      // State changes that come from reading a work are left out by m_reading; they are not the
      // user's edits.
      if (!m_reading) UpdateActions();
    });
  return ds;
}

// Makes an editable set of rows that belong to a master row. The master's masterField feeds the
// query's variable, and new rows take their key from the schema's detalj_seq sequence. table is
// given without schema, since the prefix is added here.
db::DataSet* TframeVerkFelles::detail(const QString& name, const QString& sql, const QString& table, const QString& key,
                                      db::DataSet* master, const QString& masterField, const QString& variable) {
  db::DataSet* ds = makeDataSet(name, sql, true);
  ds->declareVariable(variable, db::DataType::Integer);
  ds->setUpdatingTable(m_schema + QLatin1Char('.') + table);
  ds->setKeyFields(key);
  ds->setSequenceField(key, m_schema + QStringLiteral(".detalj_seq"));
  ds->setMaster(master, {masterField}, {variable});
  return ds;
}

// Creates the work, classification and original source sets; m_schema must be set.
void TframeVerkFelles::makeWorkSets(const QString& workTable) {
  const QString s = m_schema + QLatin1Char('.');
  dsetVerk = makeDataSet(
      QStringLiteral("dsetVerk"),
      QStringLiteral("select v.verksident::text rowid, v.* from %1%2 v where verksident=:verksident").arg(s, workTable),
      true);
  dsetVerk->declareVariable(QStringLiteral("verksident"), db::DataType::Integer);
  dsetVerk->setUpdatingTable(s + workTable);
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
  // The classification shown is the one the work's SISTE_KLASSIFIKASJON points to, so it follows
  // when the work's set moves to another work.
  dsetKlassifikasjon->setMaster(dsetVerk, {QStringLiteral("SISTE_KLASSIFIKASJON")},
                                {QStringLiteral("klassifikasjons_ident")});

  dsetOriginalKilde = makeDataSet(
      QStringLiteral("dsetOriginalKilde"),
      QStringLiteral("select * from %1felles__original_kilde where TABELL_ID_BESKRIVELSE=:TABELL_ID_BESKRIVELSE "
                     "and RAD_ID_BESKRIVELSE=:RAD_ID_BESKRIVELSE")
          .arg(s),
      false);
  // Both variables together pick the source: the table's id, set in connectWorkSets, and the row's
  // id.
  dsetOriginalKilde->declareVariable(QStringLiteral("TABELL_ID_BESKRIVELSE"), db::DataType::Integer);
  dsetOriginalKilde->declareVariable(QStringLiteral("RAD_ID_BESKRIVELSE"), db::DataType::Integer);
}

// The %1 in sql becomes the schema with its dot, so the text must say "from %1iko_kat", with no
// dot of its own. The set is only registered here; loadLookups opens it.
db::DataSet* TframeVerkFelles::lookupSet(const QString& name, const QString& sql) {
  db::DataSet* ds = makeDataSet(name, sql.arg(m_schema + QLatin1Char('.')), false);
  m_lookupSets.push_back(ds);
  return ds;
}

// Lets the iconography and material rows show a text for their id. Both detail sets must have been
// made before this call, since they are used without a check.
void TframeVerkFelles::lookUpIconographyAndMaterials() {
  db::DataSet* iconography = lookupSet(QStringLiteral("dsetIkonografi"),
                                       QStringLiteral("SELECT ikonografi_id, iko_kat from %1iko_kat order by iko_kat"));
  db::DataSet* materials = lookupSet(
      QStringLiteral("dsetMateriale"),
      QStringLiteral("SELECT material_teknikk_id, material_teknikk from %1material_teknikk order by material_teknikk"));
  dsetKlassIkonografi->addLookupField(QStringLiteral("Klass_Iko_Ikonografi"), QStringLiteral("IKONOGRAFI_ID"),
                                      iconography, QStringLiteral("IKONOGRAFI_ID"), QStringLiteral("IKO_KAT"));
  dsetKlassMateriale->addLookupField(QStringLiteral("Klass_Materiale_Materiale"), QStringLiteral("MATERIAL_TEKNIKK_ID"),
                                     materials, QStringLiteral("MATERIAL_TEKNIKK_ID"),
                                     QStringLiteral("MATERIAL_TEKNIKK"));
}

// Ties a combo box to a classification field. loadLookups fills the box, loadLookupControls
// selects the current value, and a choice by the user is written to the field.
void TframeVerkFelles::bindLookup(QComboBox* combo, db::DataSet* lookup, const QString& keyField,
                                  const QString& textField, const QString& field) {
  m_lookups.push_back({combo, lookup, keyField, textField, field});
  // The lambda keeps the entry's index and not a reference, since later calls add to m_lookups and
  // may move its entries. A reset only marks the list as stale; the next loadLookups refills it.
  connect(lookup, &db::DataSet::reset, this, [this, index = m_lookups.size() - 1] { m_lookups[index].filled = false; });
  // activated comes from the user's choice and not from setCurrentIndex, so showing a work does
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
    // Reads the controls back, so that the box shows what the data set now holds.
    loadControls();
  });
}

// Opens the lookup sets that are closed, then fills the boxes whose list is stale. A box already
// filled is skipped, which makes repeated calls cheap.
void TframeVerkFelles::loadLookups() {
  for (db::DataSet* ds : m_lookupSets)
    if (!ds->active()) ds->open();
  for (Lookup& l : m_lookups) {
    if (l.filled) continue;
    const QSignalBlocker block(l.combo);
    l.combo->clear();
    // The box is left empty and still unfilled, so the next call tries again.
    if (!l.lookup->active()) continue;
    l.lookup->fetchAll();
    const int key = l.lookup->fieldByName(l.keyField).index();
    const int text = l.lookup->fieldByName(l.textField).index();
    for (int r = 0; r < l.lookup->recordCount(); ++r)
      l.combo->addItem(l.lookup->textAt(r, text), l.lookup->valueAt(r, key));
    l.filled = true;
  }
}

// Selects each box's item for the current classification. With klass false the boxes are disabled
// and emptied and the classification set is not touched, so a caller without a classification row
// must pass false.
void TframeVerkFelles::loadLookupControls(bool klass) {
  for (const Lookup& l : m_lookups) {
    const QSignalBlocker block(l.combo);
    l.combo->setEnabled(klass);
    const QVariant value = klass ? dsetKlassifikasjon->fieldByName(l.field).value() : QVariant();
    // An id is first looked for as a 64-bit integer, whatever number type the field delivers. Only
    // if that finds nothing is the value tried as it is. A null value gives -1, no selection.
    l.combo->setCurrentIndex(value.isNull() ? -1 : l.combo->findData(value.toLongLong()));
    if (!value.isNull() && l.combo->currentIndex() < 0) l.combo->setCurrentIndex(l.combo->findData(value));
  }
}

// Shows the data set in the view through a new model that the view owns. hidden decides by field
// name which columns are left out.
widgets::DataSetModel* TframeVerkFelles::setUpGrid(QTableView* view, db::DataSet* dataSet,
                                                   const std::vector<std::pair<const char*, const char*>>& captions,
                                                   std::function<bool(const QString& fieldName)> hidden) {
  auto* model = new widgets::DataSetModel(dataSet, view);
  // An edited row stays in the data set until "Lagre".
  model->setPostOnEdit(false);
  view->setModel(model);
  widgets::ShowRowsOnOneLine(view);
  view->verticalHeader()->hide();
  connect(model, &widgets::DataSetModel::errorOccurred, this, [](const QString& message) { ShowMessage(message); });
  // The columns are known once the data set is open: they get the form's captions, and only what
  // changes is hidden or shown, for each change lays the header out again.
  const auto columns = [view, model, dataSet, captions, hidden = std::move(hidden)] {
    for (const auto& [name, caption] : captions)
      if (db::Field* f = dataSet->findField(QLatin1String(name))) f->setDisplayLabel(QString::fromUtf8(caption));
    for (int col = 0; col < model->columnCount(); ++col) {
      const int field = model->fieldOfColumn(col);
      // A column that stands for no field is put to hidden with an empty name, so the callback
      // must cope with one.
      const bool hide = hidden(field >= 0 ? dataSet->field(field)->fieldName() : QString());
      if (view->isColumnHidden(col) != hide) view->setColumnHidden(col, hide);
    }
  };
  // The view is the context of both connections, so the lambda, which holds the view by pointer,
  // is not called after the view is gone.
  connect(model, &QAbstractItemModel::modelReset, view, columns);
  connect(model, &QAbstractItemModel::headerDataChanged, view, columns);
  return model;
}

void TframeVerkFelles::setUpNavigators(const std::vector<std::pair<widgets::DataNavigator*, db::DataSet*>>& navigators,
                                       const QList<widgets::DataNavigator::Button>& buttons) {
  for (const auto& [navigator, ds] : navigators) {
    navigator->setDataSet(ds);
    navigator->setVisibleButtons(buttons);
    // A navigator's button runs its command by the same path as the frame's own actions, so
    // refusals are worded and the actions updated in the same way.
    navigator->setRunner(
        [this](const std::function<void()>& command) { runCommand([&] { RunWithRefusalInWords(command); }); });
  }
}

// Adds the person search to the grid of persons. setUpGrid must have been called for the view
// first, because the search finds a column's field through that model; the assertion holds this.
void TframeVerkFelles::setUpPersonSearch(QTableView* view, TPersonSoekOppsett search) {
  db::DataSet* persons = dsetKlassifikasjonsPersonForFoto;
  auto* model = qobject_cast<widgets::DataSetModel*>(view->model());
  OXA_ASSERT(model != nullptr);
  // The services are fetched through a function at the time of use, not held from the time of
  // setup.
  m_personer = new TOxaPersonGridDatasetAndSearchDialogController([this] { return GetDBServices(); }, view,
                                                                  [model, persons](int column) {
                                                                    const int field = model->fieldOfColumn(column);
                                                                    return field >= 0
                                                                               ? persons->field(field)->fieldName()
                                                                               : QString();
                                                                  },
                                                                  std::move(search), QStringLiteral("NAVN"),
                                                                  QStringLiteral("PERSON_ID"), persons, this);
  // Typing in the name column searches for the row's person.
  m_personer->SetNameCellSearch(true);
}

// Needs the work sets and the services in place.
void TframeVerkFelles::connectWorkSets() {
  // The actions follow the session as the session tells its work, whatever changed it (a typed
  // edit, a photograph unlinked in the frame).
  QObject::disconnect(m_workWatch);
  m_workWatch = WatchPendingWork(*GetDBServices(), this, [this] { UpdateActions(); });
  dsetOriginalKilde->setVariable(QStringLiteral("TABELL_ID_BESKRIVELSE"), MetaTable()->TABELL_ID());
}

// The command has run by the time this returns, and callers rely on it: their lambdas capture
// locals by reference.
void TframeVerkFelles::runCommand(const std::function<void()>& command) {
  RunHandled(command);
  UpdateActions();
}

// 0 means that no work is shown. A work that is there without a key is an internal error and
// raises, so that it cannot be mistaken for no work.
qint64 TframeVerkFelles::GetCurrentVerksident() {
  if (!HasWork()) return 0;
  const db::Field& f = dsetVerk->fieldByName(QStringLiteral("VERKSIDENT"));
  if (f.isNull()) RaiseInternalError(QStringLiteral("ingen gjeldende verksident"));
  return f.asInteger();
}

// Also answers false before makeWorkSets has created the set.
bool TframeVerkFelles::HasWork() { return dsetVerk && dsetVerk->active() && !dsetVerk->isEmpty(); }

void TframeVerkFelles::GetCurrentObjectID(QString& id) {
  const qint64 verksident = GetCurrentVerksident();
  id = verksident == 0 ? QString() : QString::number(verksident);
}

// The controls are reloaded only after a save that went through; a refusal leaves by exception
// before that.
void TframeVerkFelles::PostAndCommit() {
  RunWithRefusalInWords([&] { SavePendingWork(); });
  loadControls();
}

void TframeVerkFelles::SaveChanges() { PostAndCommit(); }

// Settles what becomes of pending edits before a work is read, and returns the key as a number, 0
// for an empty one. With work 12 shown, "12" posts the edits and keeps them pending, "13" and ""
// ask whether to save, and "abc" throws before anything is touched.
qint64 TframeVerkFelles::beginReading(const QString& key) {
  bool isNumber = false;
  const qint64 requested = key.isEmpty() ? 0 : key.toLongLong(&isNumber);
  if (!key.isEmpty() && !isNumber) throw Exception(QStringLiteral("'%1' er ikke et gyldig verksident").arg(key));
  if (HasWork() && requested != 0 && requested == GetCurrentVerksident()) {
    // The same work again (a photograph unlinked or added in the frame): what was typed stays
    // pending with it.
    GetDBServices()->PostPendingEdits(this);
  } else if (!IsNewWork) {
    AskSaveIfModified();
  }
  return requested;
}

// Brings thumbnail, controls and media groups in line with the sets just read. It also serves when
// no work was found: the unit may then be 0 and the group list gets an empty key.
void TframeVerkFelles::showWorkRead() {
  QVariant unit = HasWork() ? dsetVerk->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).value() : QVariant();
  // The work's own unit goes first; the original source's unit stands in only when the work has
  // none.
  if (unit.isNull() && !dsetOriginalKilde->isEmpty())
    unit = dsetOriginalKilde->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).value();
  ShowMediagruppeThumbnail(unit.isNull() ? 0 : unit.toLongLong());
  loadControls();
  if (m_mediagrupper) m_mediagrupper->VisMediaGrupper(HasWork() ? QString::number(GetCurrentVerksident()) : QString());
}

// make creates the work and returns its id, which is then shown by the normal reading path.
void TframeVerkFelles::makeNewWork(const std::function<QVariant()>& make) {
  MakeNewObject([this, &make] {
    const QVariant id = make();
    // The flag is up only while the new work is read. It is taken down on failure too, or later
    // readings would skip the question about unsaved changes.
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

// Deletes the work shown through remove and then empties the frame.
void TframeVerkFelles::deleteWork(const std::function<void(qint64)>& remove) {
  // Taken before the questions and the removal, so that remove gets the work that was shown when
  // the command began.
  const qint64 id = GetCurrentVerksident();
  OXA_ASSERT(id > 0);
  // One transaction: the package's removal and nothing else the window held.
  if (!DeleteInOwnTransaction(SaveQuestion(),
                              QStringLiteral("Er du HELT sikker på at du ønsker å slette dette verket?"),
                              [&] { RunWithRefusalInWords([&] { remove(id); }); })) {
    // Kept: shown as the window now holds it, after whatever the user chose for the rest.
    RefreshObject();
    return;
  }
  // An empty key reads as 0, no work.
  ViewObject(QString(), nullptr);
}

}  // namespace oxa
