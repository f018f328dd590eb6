// The search window's side of its viewer: the browser that moves through the result, and the
// result data set's writes, which only take rows in and out.
#include "F_NyObjektRedigering.h"

#include "L1DebugWindow.h"
#include "OXA_MetaData_ExpressGrid.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectListClasses.h"
#include "OXA_QuerySystem.h"
#include "db/Query.h"
#include "db/DataSet.h"
#include "widgets/DataGrid.h"

#include "OXA_DOABasis.h"
#include "OXA_MetaData_QueryForm.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QTabWidget>

namespace oxa {

namespace {
const QString kEndInserts = QStringLiteral("TOxaObjectViewerBrowser.EndInserts");
}

// ---- The window's part -------------------------------------------------------------------------------

QString TfrmObjektRedigering::GetCurrentID() {
  // A missing or closed data set stops at the assert, while a missing key field is reported as an
  // internal error. Callers can therefore read an empty answer as "no current row" and nothing
  // else.
  OXA_ASSERT(OracleDataSet1 && OracleDataSet1->active());
  if (!m_keyField)
    RaiseInternalError(QStringLiteral("Ingen primærnøkkel satt."), QStringLiteral("TfrmObjektRedigering.GetCurrentID"));
  // Empty only past either end after a step that found no row, not on the first or last row
  // itself.
  if (OracleDataSet1->isEmpty() || m_pastEdge != 0) return {};
  return m_keyField->asString();
}

// With allRows the iterator walks the data set itself; otherwise it holds the rows selected in the
// grid, found by the name of the key field. m_keyField is needed in both cases, and without it the
// user is told to search first.
std::shared_ptr<IOxaTableObjectIterator> TfrmObjektRedigering::GetIterator(bool allRows) {
  OXA_ASSERT(OracleDataSet1);
  TOxaMetaData_Table* table = GetTable();
  OXA_ASSERT(grid1);
  if (!m_keyField) throw Exception(QStringLiteral("Du må først utføre et søk"));
  if (allRows) return std::make_shared<TOxaDatasetTableObjectIterator>(OracleDataSet1, table);
  return OxaExpressGrid_GetSelectedObjects(grid1, table, m_keyField->fieldName());
}

// Builds the window's statement again, narrowed to the given keys, and returns each row's values
// under its key. A key the statement does not find is simply absent from the hash, so callers must
// be ready for that.
QHash<QString, QVariantList> TfrmObjektRedigering::ReadResultRows(const QStringList& keys) {
  QHash<QString, QVariantList> rows;
  if (keys.isEmpty()) return rows;
  OXA_ASSERT(m_queryBuilder);
  IOxaTableNodePtr root = m_queryBuilder->GetRootNode();
  TOxaMetaData_Field* key = root->GetTable()->GetSinglePrimaryKeyField();
  OXA_ASSERT(key);
  // Join mode, sorting and search form are taken from the controls as they stand now. The key
  // constraint is added after the form has written itself into the builder.
  m_queryBuilder->SetUseOuterJoins(chkUseOuterJoins->isChecked());
  ApplySorting(cboSortering, m_queryBuilder.get());
  m_queryInspector->WriteToQuery(m_queryBuilder.get());
  m_queryBuilder->GetConstraints()->Add(CreateInSubQueryConstraint(root, KeyListText(keys, key), key));
  const QString sql = m_queryBuilder->GetSQL();
  DebugWindow().Print(QStringLiteral("SQL:"));
  DebugWindow().Print(sql);
  auto services = std::dynamic_pointer_cast<IOxaOracleDOADBServices>(m_dbServices);
  OXA_ASSERT(services);
  std::unique_ptr<db::Query> query = services->OpenQuery(sql);
  int keyColumn = -1;
  QList<int> columns;
  for (int c = 0; c < query->fieldCount(); ++c) {
    const QString name = query->fieldName(c).toUpper();
    // Row id columns are left out because InsertResultRow writes the values by position. With the
    // columns ROWID, NR, NAVN the list becomes 1, 2, so values[0] holds NR. Any column name
    // containing ROWID is dropped.
    if (name.contains(QStringLiteral("ROWID"))) continue;
    // Only the first column with the key's name counts, so a column of the same name further right
    // cannot replace it.
    if (keyColumn < 0 && name == key->NAVN().toUpper()) keyColumn = c;
    columns << c;
  }
  OXA_ASSERT(keyColumn >= 0);
  for (; !query->eof(); query->next()) {
    QVariantList values;
    for (int c : columns) values << query->field(c);
    // When the same key comes back in several rows, the last one read replaces the earlier ones.
    rows.insert(query->field(keyColumn).toString(), values);
  }
  return rows;
}

// Adds one row to the result, at the end or at the current position. m_pendingRowID must be set
// before the post, since the row id belongs to the record that is about to be posted.
void TfrmObjektRedigering::InsertResultRow(bool append, const QString& rowID, const QString& key,
                                           const QVariantList& values) {
  OXA_ASSERT(m_keyField);
  db::DataSet* ds = OracleDataSet1;
  m_pendingRowID = rowID;
  append ? ds->append() : ds->insert();
  try {
    // The shorter of the two lists sets the limit. An empty list is allowed and gives a row with
    // nothing but its key.
    for (int i = 0; i < values.size() && i < ds->fieldCount(); ++i) ds->field(i)->setValue(values[i]);
    // Set after the values, so the key the caller gave holds whatever the read row had in that
    // column.
    m_keyField->setValue(key);
    ds->post();
  } catch (...) {
    // Takes the half-filled record away before the error goes on, so that the data set is not left
    // in the middle of an insert.
    ds->cancel();
    throw;
  }
}

// Answers the data set's record actions without writing the row itself to the database. True means
// the action was accepted; a letter not listed here gives false.
bool TfrmObjektRedigering::ApplyResultRecord(db::DataSet& dataSet, char action) {
  switch (action) {
    case 'C':
    case 'L': return true;
    case 'I':
      // A viewer's row is already in the database (its row id is m_pendingRowID); the data set
      // only re-reads it by its key.
      return true;
    case 'D': {
      // A list that cannot change is left as it is; the row leaves the result as in a table's window.
      if (m_list && m_list->IsWritable()) {
        // The key is read while the row is still the current one. A writable list takes precedence
        // over the delete handler, which is not called in that case.
        const QString key = m_keyField ? m_keyField->asString() : QString();
        m_list->RemoveObjects(m_tableID, {key});
        DebugWindow().Print(QStringLiteral("Slett ") + key);
        return true;
      }
      // EndInserts sets the handler around its own delete in mode 2. With no handler and no
      // writable list, the row just leaves the result.
      if (m_deleteHandler) {
        OXA_ASSERT(!m_deleteKey.isEmpty());
        m_deleteHandler(m_deleteKey);
      }
      return true;
    }
    default: Q_UNUSED(dataSet); return false;
  }
}

// ---- The browser -------------------------------------------------------------------------------------

TOxaObjectViewerBrowser::TOxaObjectViewerBrowser(TfrmObjektRedigering* window) : m_window(window) {
  OXA_ASSERT(window);
}

TOxaObjectViewerBrowser::~TOxaObjectViewerBrowser() {
  DebugWindow().xBegin(QStringLiteral("TOxaObjectViewerBrowser.Destroy"));
  DebugWindow().Print(QStringLiteral("Class is: TOxaObjectViewerBrowser"));
  m_pendingInserts.clear();
  DebugWindow().xEnd(QStringLiteral("TOxaObjectViewerBrowser.Destroy"));
}

// Asserts that the window is still there. ObjectReadAgain tests m_window itself instead, because
// it may be called while the window is closing.
TfrmObjektRedigering* TOxaObjectViewerBrowser::Window() const {
  OXA_ASSERT(m_window);
  return m_window;
}

std::shared_ptr<IOxaTableObjectIterator> TOxaObjectViewerBrowser::GetIterator(bool allRows) {
  return Window()->GetIterator(allRows);
}

// Moves one row, or with skipSameId on to the first row with another key, and tells whether a row
// was found. The last argument is the message thrown when there is no finished search to move in.
bool TOxaObjectViewerBrowser::Step(bool forward, bool skipSameId, const QString& notSearchedText) {
  TfrmObjektRedigering* w = Window();
  db::DataSet* ds = w->OracleDataSet1;
  if (!ds || !ds->active() || w->IsSearching()) throw Exception(notSearchedText);
  const QString start = w->GetCurrentID();
  auto stepOnce = [&]() -> bool {
    widgets::DataGrid* grid = w->grid1;
    // With all records loaded the grid's own order decides, since grouping can make it differ from
    // the order of the data set.
    if (grid->loadAllRecords()) {
      // Grouped: the rows in the order the tree shows them, group rows left out.
      const QList<int> order = grid->recordsInViewOrder(false);
      // A focused record outside the order, such as a group row, gives -1: forward then starts at
      // the first row and backward at the last. At either end the focus stays where it is.
      const int at = order.indexOf(grid->focusedRecord());
      const int next = at < 0 ? (forward ? 0 : int(order.size()) - 1) : at + (forward ? 1 : -1);
      if (next < 0 || next >= order.size()) return false;
      grid->setFocusedRecord(order[next]);
      return true;
    }
    // An unchanged record number is the sign that there was no further row. m_pastEdge then makes
    // GetCurrentID return an empty key, although the data set still stands on its last or first
    // row.
    const int before = ds->recNo();
    forward ? ds->next() : ds->prior();
    if (ds->recNo() != before) return true;
    w->m_pastEdge = forward ? 1 : -1;
    return false;
  };
  // A result with the keys 7, 7, 9 goes from the first row straight to 9 when skipSameId is set,
  // and to the second 7 when it is not.
  bool found = stepOnce();
  while (skipSameId && found && w->GetCurrentID() == start) found = stepOnce();
  return found;
}

bool TOxaObjectViewerBrowser::NextObject(bool skipSameId) {
  return Step(true, skipSameId, QStringLiteral("Ikke mulig å bla til neste fordi søk ikke er utført."));
}

bool TOxaObjectViewerBrowser::PreviousObject(bool skipSameId) {
  return Step(false, skipSameId, QStringLiteral("Ikke mulig å bla tilbake til forrige fordi søk ikke er utført."));
}

void TOxaObjectViewerBrowser::BrowseObjects(const QStringList& keys) {
  TfrmObjektRedigering* w = Window();
  DebugWindow().xBegin(QStringLiteral("TOxaObjectViewerBrowser.BrowseObjects"));
  try {
    w->SearchByKeys(keys, true);
  } catch (...) {
    DebugWindow().xEnd(QStringLiteral("TOxaObjectViewerBrowser.BrowseObjects"));
    throw;
  }
  DebugWindow().xEnd(QStringLiteral("TOxaObjectViewerBrowser.BrowseObjects"));
}

std::shared_ptr<IOxaDBServices> TOxaObjectViewerBrowser::GetDBServices() { return Window()->GetDBServices(); }

void TOxaObjectViewerBrowser::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) {
  TfrmObjektRedigering* w = Window();
  if (!w->GetViewer()) throw Exception(QStringLiteral("Søkeskjemaet har ingen objektviser."));
  ShowViewer(true);
  w->GetViewer()->ViewObject(key, std::move(argument));
}

bool TOxaObjectViewerBrowser::IsViewerVisible() {
  TfrmObjektRedigering* w = Window();
  // The viewer counts as hidden only when the table page is in front and the display mode is not
  // 1. Any other page, or mode 1 on the table page, counts as visible.
  return !(w->PageControl2->currentWidget() == w->tshTableView && w->GetVisningsmodus() != 1);
}

void TOxaObjectViewerBrowser::ShowViewer(bool show) {
  TfrmObjektRedigering* w = Window();
  if (show) {
    w->ActivateViewerPage();
    return;
  }
  // Mode and page are both changed, because IsViewerVisible looks at both.
  w->SetVisningsmodus(0);
  w->SetActivePage(w->PageControl2->indexOf(w->tshTableView));
}

void TOxaObjectViewerBrowser::RemoveCurrentObject() {
  TfrmObjektRedigering* w = Window();
  db::DataSet* ds = w->OracleDataSet1;
  if (!ds || !ds->active()) throw Exception(QStringLiteral("Ikke mulig å fjrene objekt fordi søk ikke er utført."));
  ds->deleteRecord();
}

void TOxaObjectViewerBrowser::ObjectReadAgain(const QString& key) {
  // Told from inside the viewer's command, which may run while the window goes.
  if (m_window) m_window->RefreshCurrentRowLater(key);
}

// Starts a batch: BeginInserts, then AddInsert for each object, then EndInserts. Clearing here
// also drops what a failed EndInserts left behind, as that clears the batch only when it gets to
// its end.
void TOxaObjectViewerBrowser::BeginInserts() { m_pendingInserts.clear(); }

void TOxaObjectViewerBrowser::AddInsert(const QString& key, const QString& rowID) {
  m_pendingInserts.append({key, rowID});
}

// Puts the collected objects into the result as rows. Mode 2 first deletes the current object,
// mode 1 places the rows after the current row, and other modes place them at it. An empty batch
// is allowed, so mode 2 can be a plain delete.
void TOxaObjectViewerBrowser::EndInserts(bool inOrder, quint8 mode, const TOxaDeleteObjectHandler& deleteHandler) {
  TfrmObjektRedigering* w = Window();
  db::Field* keyField = w->KeyField();
  if (!keyField)
    throw Exception(
        QStringLiteral("Denne operasjonen kan ikke utføres nå, sannsynligvis fordi det ikke er blitt utført noe søk"));
  db::DataSet* ds = w->OracleDataSet1;
  if (mode == 2) {
    if (!deleteHandler) RaiseInternalError(QStringLiteral("Manglende Delete Event Handler"), kEndInserts);
    if (ds->isEmpty()) throw Exception(QStringLiteral("Skal slette et objekt, men datasettet er allerede tomt."));
    // Fetched before the delete, while the row still exists. It is empty after a step past either
    // end, and then nothing may be deleted.
    w->m_deleteKey = w->GetCurrentID();
    if (w->m_deleteKey.isEmpty())
      RaiseInternalError(QStringLiteral("Skal slette et objekt, men finner ikke noen ID for dette objektet."),
                         kEndInserts);
    w->m_deleteHandler = deleteHandler;
    // Clears handler and key even when the delete throws, so that a later removal of a row does
    // not run an old handler.
    struct Clear {
      TfrmObjektRedigering* w;
      ~Clear() {
        w->m_deleteHandler = nullptr;
        w->m_deleteKey.clear();
      }
    } clear{w};
    ds->deleteRecord();
  }
  // An empty result, or a position past the last row, has no row to insert at, so the new rows are
  // appended.
  bool atEnd = ds->isEmpty() || w->m_pastEdge == 1;
  // Taken before mode 1 moves on, so that the window returns to the row it stood on. After a
  // delete it marks the row that became current.
  const QByteArray bookmark = ds->isEmpty() ? QByteArray() : ds->bookmark();
  // In mode 1 the insert position is the next row. On row 3 of 3 the record number stays 3 after
  // next(), and the rows are appended instead.
  if (mode == 1 && !atEnd) {
    const int before = ds->recNo();
    ds->next();
    atEnd = ds->recNo() == before;
  }
  // The result may be read-only for the user; it is opened for these inserts and set back on every
  // way out, exceptions included.
  const bool readOnly = ds->readOnly();
  ds->setReadOnly(false);
  struct RestoreReadOnly {
    db::DataSet* ds;
    bool readOnly;
    ~RestoreReadOnly() { ds->setReadOnly(readOnly); }
  } restore{ds, readOnly};
  QStringList keys;
  for (const auto& pair : m_pendingInserts) keys << pair.first;
  // The statement that found the result would not find the new objects: they are read narrowed
  // to them instead.
  QHash<QString, QVariantList> rows;
  // A failed read does not stop the inserts. The hash stays empty, and each new row then gets only
  // its key.
  try {
    rows = w->ReadResultRows(keys);
  } catch (const std::exception& error) {
    DebugWindow().Warning(QStringLiteral("Klarte ikke lese inn nye rader: ") + QString::fromUtf8(error.what()));
  }
  // Decides the direction through the batch. Three objects are taken as 0, 1, 2 when appending or
  // with inOrder, otherwise as 2, 1, 0.
  const bool forwards = inOrder || atEnd;
  for (int n = 0; n < m_pendingInserts.size(); ++n) {
    const auto& [key, rowID] = m_pendingInserts[forwards ? n : int(m_pendingInserts.size()) - 1 - n];
    // The remaining rows must be fetched first, or the appended row would not come after them.
    if (atEnd) ds->fetchAll();
    w->InsertResultRow(atEnd, rowID, key, rows.value(key));
  }
  if (!bookmark.isEmpty() && ds->bookmarkValid(bookmark)) ds->gotoBookmark(bookmark);
  m_pendingInserts.clear();
}

}  // namespace oxa
