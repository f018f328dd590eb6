/*
 * Carries pairs of metadata table and object id through three kinds of walk: over a list of its
 * own, over the ids of a drag object and over the rows of a data set. CreateCopy turns any such
 * walk into a held list, so the ids remain once the source has moved on. A combined list groups
 * ids by table, and the drag objects hand such lists on, with a single-type view where the list
 * has one table. A walk must begin with First, since on a data set that call records the user's
 * row and silences the views until the walk ends.
 */
#include "OXA_ObjectListClasses.h"

#include "OXA_Basis.h"
#include "OXA_MetaDataModel.h"

#include "db/DataSet.h"

#include <QtCore/QScopeGuard>

namespace oxa {

// TOxaSimpleTableObjectIterator ---------------------------------------------------------------------------

std::shared_ptr<TOxaSimpleTableObjectIterator> TOxaSimpleTableObjectIterator::CreateCopy(
    IOxaTableObjectIterator& source) {
  auto copy = std::make_shared<TOxaSimpleTableObjectIterator>();
  // Read before the walk, so the copy of an empty source still has the source's table, where an
  // iterator filled through Add has none until its first entry.
  copy->m_commonTable = source.CommonTable();
  for (source.First(); !source.Eof(); source.Next()) {
    TOxaMetaData_Table* table = source.CurrentTable();
    const QString id = source.CurrentObjectID();
    // The first entry keeps the source's common table; later ones follow the rule of Add.
    if (!copy->m_entries.isEmpty() && table != copy->m_commonTable) copy->m_commonTable = nullptr;
    OXA_ASSERT(table);
    copy->m_entries.append(qMakePair(id, table));
  }
  return copy;
}

int TOxaSimpleTableObjectIterator::Add(TOxaMetaData_Table* table, const QString& objectID) {
  OXA_ASSERT(table);
  // Once null it stays null, since no table given here equals null: adding A, A, B, A leaves A, A,
  // null, null.
  if (m_entries.isEmpty()) m_commonTable = table;
  else if (table != m_commonTable) m_commonTable = nullptr;
  m_entries.append(qMakePair(objectID, table));
  return int(m_entries.size()) - 1;
}

TOxaMetaData_Table* TOxaSimpleTableObjectIterator::CurrentTable() {
  OXA_ASSERT(!Eof());
  return m_entries.at(m_position).second;
}

QString TOxaSimpleTableObjectIterator::CurrentObjectID() {
  OXA_ASSERT(!Eof());
  return m_entries.at(m_position).first;
}

bool TOxaSimpleTableObjectIterator::First() {
  m_position = 0;
  return !Eof();
}

bool TOxaSimpleTableObjectIterator::Next() {
  // May run past the end; Eof compares with >= and so stays true until First.
  ++m_position;
  return !Eof();
}

// TOxaTableObjectIterator_DragObjectWrapper ------------------------------------------------------------------

TOxaTableObjectIterator_DragObjectWrapper::TOxaTableObjectIterator_DragObjectWrapper(
    TOxaTableObjectsDragObject* dragObject)
    : m_dragObject(dragObject) {
  OXA_ASSERT(dragObject);
}

TOxaMetaData_Table* TOxaTableObjectIterator_DragObjectWrapper::CurrentTable() {
  OXA_ASSERT(!Eof());
  return m_dragObject->GetSourceTable();
}

TOxaMetaData_Table* TOxaTableObjectIterator_DragObjectWrapper::CommonTable() {
  // A separate flag, since null can itself be the answer held.
  if (!m_commonTableCached) {
    m_commonTable = m_dragObject->GetSourceTable();
    m_commonTableCached = true;
  }
  return m_commonTable;
}

QString TOxaTableObjectIterator_DragObjectWrapper::CurrentObjectID() {
  OXA_ASSERT(!Eof());
  return m_dragObject->GetObjectIDs()->at(m_position);
}

bool TOxaTableObjectIterator_DragObjectWrapper::First() {
  m_position = 0;
  return !Eof();
}

bool TOxaTableObjectIterator_DragObjectWrapper::Next() {
  ++m_position;
  return !Eof();
}

bool TOxaTableObjectIterator_DragObjectWrapper::Eof() {
  // The size is asked each time, so ids the source fills in during a walk are still reached.
  return m_position >= int(m_dragObject->GetObjectIDs()->size());
}

// TOxaDatasetTableObjectIterator ----------------------------------------------------------------------------

TOxaDatasetTableObjectIterator::TOxaDatasetTableObjectIterator(db::DataSet* dataSet, TOxaMetaData_Table* table)
    : m_dataSet(dataSet), m_table(table), m_keyField(nullptr) {
  OXA_ASSERT(dataSet);
  OXA_ASSERT(table);
  // Looked up here and not in the initialiser list, which would use both pointers before the
  // checks above.
  m_keyField = &dataSet->fieldByName(table->PrimaryKeyFieldName());
}

// Ends a walk given up half way. Nothing may leave a destructor as an exception, as that would
// terminate the program.
TOxaDatasetTableObjectIterator::~TOxaDatasetTableObjectIterator() {
  try {
    endWalk();
  } catch (...) {
    // Going back may post an edit made meanwhile; its failure is the edit's, shown when it is
    // posted again.
  }
}

QString TOxaDatasetTableObjectIterator::CurrentObjectID() {
  OXA_ASSERT(m_dataSet);
  OXA_ASSERT(m_keyField);
  OXA_ASSERT(!Eof());
  return m_keyField->asString();
}

bool TOxaDatasetTableObjectIterator::First() {
  // A second First in the middle of a walk must not take the walked row for the user's, nor
  // disable the controls again, as endWalk enables them once.
  if (!m_walking) {
    m_home = m_dataSet->recNo();
    m_dataSet->disableControls();
    m_walking = true;
  }
  m_walked = false;
  m_dataSet->first();
  // An empty data set ends its walk at once, so the controls are not left disabled.
  if (m_dataSet->eof()) endWalk();
  return !Eof();
}

bool TOxaDatasetTableObjectIterator::Next() {
  m_dataSet->next();
  if (m_dataSet->eof()) endWalk();
  return !Eof();
}

// After endWalk the data set stands on a real row again and its own eof no longer tells that the
// walk is over; m_walked does, until the next First.
bool TOxaDatasetTableObjectIterator::Eof() { return m_walked || m_dataSet->eof(); }

void TOxaDatasetTableObjectIterator::endWalk() {
  if (!m_walking) return;
  // Cleared before anything can throw, so that the destructor's call after a failed return does
  // not enable the controls a second time.
  m_walking = false;
  m_walked = true;
  // Runs on leaving the method, also when setRecNo throws, and so after the row is back: the views
  // wake on the user's row.
  const auto enable = qScopeGuard([this] { m_dataSet->enableControls(); });
  // With home row 4 and 10 rows the data set returns to 4; if only 4 rows are left, 4 is out of
  // range and the data set stays where it is.
  if (m_dataSet->active() && m_home >= 0 && m_home < m_dataSet->recordCount()) m_dataSet->setRecNo(m_home);
}

// TOxaCombinedSingleAndMultiTypeObjectList --------------------------------------------------------------------

int TOxaCombinedSingleAndMultiTypeObjectList::IndexOf(TOxaMetaData_Table* table) const {
  // Tables are compared by address, not by id or name.
  for (size_t i = 0; i < m_tables.size(); ++i)
    if (m_tables[i] == table) return int(i);
  return -1;
}

TOxaMetaData_Table* TOxaCombinedSingleAndMultiTypeObjectList::GetTableAt(int index) {
  OXA_ASSERT(index >= 0 && index < TableCount());
  return m_tables[index];
}

int TOxaCombinedSingleAndMultiTypeObjectList::AddObject(TOxaMetaData_Table* table, const QString& objectID) {
  OXA_ASSERT(table);
  int i = IndexOf(table);
  if (i < 0) {
    // m_tables and m_ids run in parallel and must grow together. Adding (A, 5), (B, 7), (A, 5)
    // answers 0, 0, 1: the repeated id is kept, and the index counts within its table. Each id
    // list has its own allocation, so pointers handed out earlier survive the growth of the
    // vector.
    m_tables.push_back(table);
    m_ids.push_back(std::make_unique<QStringList>());
    i = TableCount() - 1;
  }
  m_ids[i]->append(objectID);
  return int(m_ids[i]->size()) - 1;
}

// The list answered still belongs to this object, and changes made through the pointer are changes
// to it.
QStringList* TOxaCombinedSingleAndMultiTypeObjectList::FindObjectIDsFor(TOxaMetaData_Table* table, bool mustExist) {
  const int i = IndexOf(table);
  if (i >= 0) return m_ids[i].get();
  if (mustExist)
    RaiseInternalError(QStringLiteral("Klarte ikke finne tabellen: ") + (table ? table->GetFullName() : QString()),
                       QStringLiteral("TOxaCombinedSingleAndMultiTypeObjectList.FindObjectIDsFor"));
  return nullptr;
}

QStringList* TOxaCombinedSingleAndMultiTypeObjectList::GetObjectIDs() {
  // An empty list is refused as well, as it has no table to answer with.
  if (TableCount() != 1)
    RaiseInternalError(QStringLiteral("Forventet én objekttype i lista, men fant ") + QString::number(TableCount()) +
                           QLatin1Char('.'),
                       QStringLiteral("TOxaCombinedSingleAndMultiTypeObjectList.GetObjectIDs"));
  return m_ids[0].get();
}

TOxaMetaData_Table* TOxaCombinedSingleAndMultiTypeObjectList::GetTable() {
  if (TableCount() != 1)
    RaiseInternalError(QStringLiteral("Forventet én objekttype i lista, men fant ") + QString::number(TableCount()) +
                           QLatin1Char('.'),
                       QStringLiteral("TOxaCombinedSingleAndMultiTypeObjectList.GetTable"));
  return m_tables[0];
}

// Drag objects ----------------------------------------------------------------------------------------------

TOxaTableObjectsDragObject::TOxaTableObjectsDragObject(QObject* control, TOxaMetaData_Table* sourceTable)
    : TOxaDragControlObject(control), m_sourceTable(sourceTable) {
  OXA_ASSERT(sourceTable);
}

QStringList* TOxaTableObjectsDragObject::GetObjectIDs() { return &m_objectIDs; }
TOxaMetaData_Table* TOxaTableObjectsDragObject::GetSourceTable() { return m_sourceTable; }
void TOxaTableObjectsDragObject::SetSourceTable(TOxaMetaData_Table* table) { m_sourceTable = table; }

namespace {
// The base constructor needs the table before m_single exists, so the list is checked and asked
// here. A combined list without exactly one table raises its error at this point.
TOxaMetaData_Table* tableOfList(const std::shared_ptr<IOxaSingleTypeObjectList>& list) {
  OXA_ASSERT(list);
  return list->GetTable();
}
}  // namespace

// m_multi is null when the list has no multi-type face; otherwise both pointers share the one
// object.
TOxaTableObjectsDragObject_SingleType::TOxaTableObjectsDragObject_SingleType(
    QObject* control, std::shared_ptr<IOxaSingleTypeObjectList> list)
    : TOxaTableObjectsDragObject(control, tableOfList(list)),
      m_single(list),
      m_multi(std::dynamic_pointer_cast<IOxaMultiTypeObjectList>(list)) {}

QStringList* TOxaTableObjectsDragObject_SingleType::GetObjectIDs() {
  OXA_ASSERT(m_single);
  return m_single->GetObjectIDs();
}

TOxaMetaData_Table* TOxaTableObjectsDragObject_SingleType::GetSourceTable() {
  OXA_ASSERT(m_single);
  return m_single->GetTable();
}

void TOxaTableObjectsDragObject_SingleType::SetSourceTable(TOxaMetaData_Table*) {
  RaiseInternalError(QStringLiteral("Ikke meningen å kalles"),
                     QStringLiteral("TOxaTableObjectsDragObject_SingleType.SetSourceTable"));
}

// A null list is accepted and leaves both faces null. The single-type face is settled here by the
// table count, so tables added to the list later do not change it.
TOxaObjectsDragObject_SingleOrMultiTypeOrNone::TOxaObjectsDragObject_SingleOrMultiTypeOrNone(
    QObject* control, std::shared_ptr<IOxaMultiTypeObjectList> list)
    : TOxaDragControlObject(control), m_multi(std::move(list)) {
  if (m_multi && m_multi->TableCount() == 1) {
    m_single = std::dynamic_pointer_cast<IOxaSingleTypeObjectList>(m_multi);
    OXA_ASSERT(m_single);
  }
}

// The control is not made the parent, so it does not delete this object; the QPointer turns null
// when the control is destroyed.
TOxaQueryDragObject::TOxaQueryDragObject(QObject* control) : m_control(control) {}

TOxaStandardQueryDragObject::TOxaStandardQueryDragObject(QObject* control, const QString& queryText, int rootTableID)
    : TOxaQueryDragObject(control), m_rootTableID(rootTableID), m_queryText(queryText) {}

// TOXAPathExpressionAtom --------------------------------------------------------------------------------------

TOxaMetaData_Table* TOXAPathExpressionAtom::GetTable() const {
  // A new atom is a field step without a field, so SetField or SetTable must come before this
  // call.
  OXA_ASSERT(m_kind != FieldStep || m_field);
  OXA_ASSERT(m_table);
  return m_table;
}

void TOXAPathExpressionAtom::SetField(TOxaMetaData_Field* field, TOxaMetaData_Table* toTable) {
  m_kind = FieldStep;
  m_field = field;
  m_table = toTable;
}

void TOXAPathExpressionAtom::SetTable(TOxaMetaData_Table* table) {
  m_kind = TableStep;
  m_table = table;
  // Drops the field of an earlier SetField; the foreign key is left as it was.
  m_field = nullptr;
}

}  // namespace oxa
