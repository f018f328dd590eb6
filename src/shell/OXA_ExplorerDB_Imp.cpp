/*
 * Builds the explorer tree over the list database: data sources from the meta model, catalogues
 * with their lists, shortcuts and reports, and a few tools. Row readers fill nodes with the
 * loading flag set, so the setters store values without writing; later the same setters call the
 * server and commit on the list session. Session and meta controller are found by climbing the
 * parents, so a node needs its parent before it can write. Drops go through CanAcceptDrop,
 * BuildDropOperations and DropObjects. The selection root turns ids into nodes, which is how
 * shortcuts reach their targets.
 */
#include "OXA_ExplorerDB_Imp.h"

#include "F_NyObjektRedigering.h"
#include "L1DebugWindow.h"
#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_GraphicSymbols.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectListClasses.h"
#include "Oxa_DBregister.h"
#include "db/DbError.h"
#include "db/Query.h"

#include "OXA_Explorer_ImpDrop.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

namespace oxa {

namespace {

const QString kUnknownOperation = QStringLiteral("Operasjonen er ukjent på denne objekttypen");
const QString kUnknownObjectType = QStringLiteral("Ukjent objekttype");
const QString kNoRoot = QStringLiteral("Kan ikke finne rotkatalog");
const QString kNoReports = QStringLiteral("Rapporter er ikke tilgjengelig i denne versjonen");
const QString kNotImplemented = QStringLiteral("Funksjonen er ikke implementert");
const QString kTimes = QStringLiteral("Kan ikke endre tidspunkt for opprettelse eller endring");
// An SQL expression that the server evaluates, so it is joined into the statements as it stands,
// without quotes and not as a bound value.
const QString kUser = QStringLiteral("sys_context('userenv', 'session_user')");

// Ends in "where ", so a caller must append a condition. ReadListObjects reads its columns by
// name: a column dropped here must be dropped there too.
const QString kListColumns = QStringLiteral(
    "select liste_id, katalog_id, namn, usr, gruppe_id, modus, tabell_id, sporring, kommentar, snarvegtype, "
    "snarveg_til_liste_id, snarveg_til_katalog_id, oppretta, endra, brukardata from lister__liste where ");

QString listOfIdSQL(int id) {
  return kListColumns + QStringLiteral("liste_id = ") + QString::number(id) + QStringLiteral(" order by liste_id desc");
}

int intOf(const db::Query& q, const char* column) { return int(q.fieldAsInteger(QString::fromLatin1(column))); }

QString textOf(const db::Query& q, const char* column) { return q.fieldAsString(QString::fromLatin1(column)); }

// Zero and negative numbers mean "none" in the nodes and go to the database as null. The null
// keeps its integer type, so the parameter still has one.
QVariant intOrNull(int value) { return value > 0 ? QVariant(value) : QVariant(QMetaType(QMetaType::Int)); }

void showError(const QString& text) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), text, QMessageBox::Ok);
  ExecModalDialog(box);
}

}  // namespace

// ---- Drags ------------------------------------------------------------------------------------------

std::vector<TOxaDirectoryContentObject*> DraggedExplorerNodes(QObject* source) {
  // The drag holds handles, not nodes. A node deleted while the drag was under way gives null from
  // FindObject and is left out, so the result can be shorter than the drag.
  std::vector<TOxaDirectoryContentObject*> nodes;
  if (auto* drag = dynamic_cast<TOxaDirectoryObjectDragObject*>(source))
    for (int i = 0; i < drag->Objects.Count(); ++i)
      if (TOxaDirectoryContentObject* node = drag->Objects.Items(i)->FindObject()) nodes.push_back(node);
  return nodes;
}

// Needed beside DraggedExplorerNodes, whose empty result does not tell a foreign drag from an
// explorer drag whose nodes are gone.
static bool isExplorerDrag(QObject* source) { return dynamic_cast<TOxaDirectoryObjectDragObject*>(source) != nullptr; }

TOxaTableObjectsDragObject* TableObjectsDrag(QObject* source) {
  auto* drag = dynamic_cast<TOxaTableObjectsDragObject*>(source);
  // A drag without any ids counts as no table drag, so callers may use GetObjectIDs() of the
  // result without further tests.
  return drag && drag->GetObjectIDs() && !drag->GetObjectIDs()->isEmpty() ? drag : nullptr;
}

int CommonTableIdOf(TOxaTableObjectsDragObject* drag) {
  // 0 stands for no source table shared by the dragged rows; a list with table 0 is the one kind
  // that takes such a drag.
  return drag && drag->GetSourceTable() ? drag->GetSourceTable()->TABELL_ID() : 0;
}

namespace {
std::vector<TOxaDirectoryContentObject*> nodesOf(const TOxaDroppedObjects& dropped) {
  std::vector<TOxaDirectoryContentObject*> nodes;
  for (const auto& handle : dropped.Nodes) nodes.push_back(handle->GetObject());
  return nodes;
}
}  // namespace

// ---- Operations with a number ------------------------------------------------------------------------

std::unique_ptr<TOxaDirectoryOperation> TOxaNumberedOperation::Clone() const {
  // The copy must be a numbered operation too: a plain base copy would lose the number, and
  // NumberOf would then give 0 for the menu choice. The constructor takes three values, so the
  // flags are carried over by hand.
  auto copy = std::make_unique<TOxaNumberedOperation>(Name, Caption, Number);
  copy->Enabled = Enabled;
  copy->Visible = Visible;
  copy->Default = Default;
  return copy;
}

int NumberOf(TOxaDirectoryOperation* operation) {
  // A null operation and one without a number both give 0, so callers need no test of their own.
  auto* numbered = dynamic_cast<TOxaNumberedOperation*>(operation);
  return numbered ? numbered->Number : 0;
}

// ---- Content controller ---------------------------------------------------------------------------------

TOxaDBDirectoryContentController::TOxaDBDirectoryContentController() {
  // The nodes' GetValues() follow these columns after the name: [0] is the type and [1] the owner.
  // Changing the order here means changing the indexes used by SetOwner and SetTableId.
  GetColumns().Add(QStringLiteral("Navn"));
  GetColumns().Add(QStringLiteral("Type"));
  GetColumns().Add(QStringLiteral("Eier"));
}

void TOxaDBDirectoryContentController::SetDirectory(TOxaDirectoryObject* directory) {
  TOxaDirectoryContentController::SetDirectory(directory);
  BuildMenu();
}

void TOxaDBDirectoryContentController::BuildMenu() {
  // Runs at each change of directory but fills the menu once. The flag is set after the tests
  // below, so a read-only catalogue or another kind of directory leaves the way open for a later
  // attempt.
  if (m_menuBuilt) return;
  auto* catalogue = dynamic_cast<TOxaDBSelectionDirectoryObject*>(GetDirectory());
  if (!catalogue || !catalogue->IsWriteable()) return;
  m_menuBuilt = true;
  TOxaDirectoryOperations& menu = GetOperations();
  menu.Add(OxaExplorerMenuCreateDirectory, QStringLiteral("Ny katalog"));
  menu.Add(OxaDirectoryOperationShortcut, QStringLiteral("Ny snarvei"))->Enabled = false;
  menu.Add(OxaDirectoryOperationSplitter, QStringLiteral("-"));
  TOXA_MetaController* controller = catalogue->GetMetaController();
  if (!controller || !controller->GetMetaData()) return;
  auto model = controller->GetMetaData();
  for (int i = 0; i < model->TableCount(); ++i) {
    TOxaMetaData_Table* table = model->GetTable(i);
    if (table->GetTableType() != 0) continue;
    // The table id makes each name its own, so a table met twice in the model is added once. Table
    // 12 gives the prefix followed by "_12", and the number 12 travels in the operation itself.
    const QString name = OxaExplorerMenuCreateNewList + QLatin1Char('_') + QString::number(table->TABELL_ID());
    if (menu.IndexOfName(name) >= 0) continue;
    menu.Add(new TOxaNumberedOperation(name, table->DISPLAY_NAVN(), table->TABELL_ID()));
  }
}

bool TOxaDBDirectoryContentController::CanEdit(TOxaDirectoryContentObject* node) {
  // Lists and catalogues answer for themselves; data sources, reports and tools fall through and
  // cannot be edited.
  if (auto* list = dynamic_cast<TOxaDBSelectionObject*>(node)) return list->IsWriteable();
  if (auto* catalogue = dynamic_cast<TOxaDBSelectionDirectoryObject*>(node)) return catalogue->IsWriteable();
  return false;
}

void TOxaDBDirectoryContentController::ExecuteOperation(QObject*, TOxaDirectoryOperation* operation) {
  auto* catalogue = dynamic_cast<TOxaDBSelectionDirectoryObject*>(GetDirectory());
  if (!catalogue || !operation || !catalogue->IsWriteable()) return;
  // The new-list names carry a table id at the end, hence the prefix test. The table is taken from
  // the operation's number, not parsed out of the name.
  if (operation->Name == OxaExplorerMenuCreateDirectory) catalogue->CreateSubCatalogue();
  else if (operation->Name.startsWith(OxaExplorerMenuCreateNewList))
    catalogue->CreateNewList(NumberOf(operation), nullptr);
}

// ---- Catalogue ----------------------------------------------------------------------------------------

TOxaDBSelectionDirectoryObject::TOxaDBSelectionDirectoryObject() {
  SetContentControllerClass([] { return std::make_shared<TOxaDBDirectoryContentController>(); });
  // Two places must exist from the start, because SetOwner writes to index 1 without testing the
  // size.
  GetValues() = QStringList{QString(), QString()};
  Operations.Add(OxaDirectoryOperationExplore, QStringLiteral("Åpne"))->Default = true;
  Operations.Add(OxaDirectoryOperationDelete, QStringLiteral("Slett"));
  Operations.Add(OxaDirectoryOperationSplitter, QStringLiteral("-"));
  Operations.Add(OxaDirectoryOperationProperties, QStringLiteral("Egenskaper"));
}

TOxaDBSelectionDirectoryObject::~TOxaDBSelectionDirectoryObject() = default;

TOXA_MetaController* TOxaDBSelectionDirectoryObject::GetMetaController() {
  // Climbs from parent to parent until a class that holds the controller itself answers. A
  // catalogue outside such a tree gets null, and callers test for that.
  auto* parent = dynamic_cast<TOxaDBSelectionDirectoryObject*>(Parent());
  return parent ? parent->GetMetaController() : nullptr;
}

db::Session* TOxaDBSelectionDirectoryObject::GetSession() {
  auto* parent = dynamic_cast<TOxaDBSelectionDirectoryObject*>(Parent());
  // Unlike the controller, the session is required: without a parent there is no database to work
  // on, so this stops instead of returning null.
  OXA_ASSERT_MSG(parent, QStringLiteral("Unable to get Session"));
  return parent->GetSession();
}

TOxaDBSelectionRootDirectoryObject* TOxaDBSelectionDirectoryObject::Root() {
  return FindAncestorOfClass<TOxaDBSelectionRootDirectoryObject>();
}

void TOxaDBSelectionDirectoryObject::write(const QString& procedure, const QVariant& value) {
  // The node's id is put first, then the new value. The setters call this before they change their
  // field, so when the server refuses, the exception leaves the node with its old value.
  TOxaListsPackage(GetSession()).Call(procedure, {m_id, value});
  GetSession()->commit();
}

void TOxaDBSelectionDirectoryObject::SetCatalogueName(const QString& name) {
  // Both names are compared because the shown name can be set apart from the stored one. If they
  // differ, the call goes on and brings the two together.
  if (name == m_catalogueName && name == Name()) return;
  if (!m_loading) write(QStringLiteral("katalog_namn"), name);
  m_catalogueName = name;
  SetName(name);
}

void TOxaDBSelectionDirectoryObject::SetParentId(int parentID) {
  if (parentID == m_parentID) return;
  if (!m_loading) write(QStringLiteral("katalog_forelder"), parentID);
  m_parentID = parentID;
}

void TOxaDBSelectionDirectoryObject::SetOwner(const QString& owner) {
  if (owner == m_owner) return;
  if (!m_loading) write(QStringLiteral("katalog_eigar"), owner);
  m_owner = owner;
  GetValues()[1] = owner;
}

void TOxaDBSelectionDirectoryObject::SetGroupId(int groupID) {
  if (groupID == m_groupID) return;
  // A group id of 0 is written as null, meaning no group.
  if (!m_loading) write(QStringLiteral("katalog_gruppe"), intOrNull(groupID));
  m_groupID = groupID;
}

void TOxaDBSelectionDirectoryObject::SetMode(int mode) {
  if (mode == m_mode) return;
  if (!m_loading) write(QStringLiteral("katalog_modus"), mode);
  m_mode = mode;
}

void TOxaDBSelectionDirectoryObject::SetCatalogueType(const QString& type) {
  if (type == m_type) return;
  // An empty type is sent as a typed null, so "no type" has one form in the database.
  if (!m_loading)
    write(QStringLiteral("katalog_type"), type.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(type));
  m_type = type;
}

void TOxaDBSelectionDirectoryObject::SetCreated(const QDateTime& time) {
  // The times come from the database row, so they can be set while a row is being read and at no
  // other time.
  if (!m_loading) throw Exception(kTimes);
  m_created = time;
}

void TOxaDBSelectionDirectoryObject::SetChanged(const QDateTime& time) {
  if (!m_loading) throw Exception(kTimes);
  m_changed = time;
}

bool TOxaDBSelectionDirectoryObject::IsWriteable() {
  // -1 means not asked yet. The server's answer is kept as 0 or 1, because menus and drop tests
  // ask often and each question is a call to the server.
  if (m_writeable == -1)
    m_writeable = TOxaListsPackage(GetSession()).CallBoolean(QStringLiteral("katalog_skrivbar"), {m_id}) ? 1 : 0;
  return m_writeable == 1;
}

bool TOxaDBSelectionDirectoryObject::Delete() {
  if (m_id == 0) return false;  // the top of the tree is never deleted
  // Removes the catalogue in the database and commits; the node object itself is not touched here.
  TOxaListsPackage(GetSession()).Call(QStringLiteral("katalog_slett"), {m_id});
  GetSession()->commit();
  return true;
}

void TOxaDBSelectionDirectoryObject::ExecuteOperation(QObject*, TOxaDirectoryOperation* operation) {
  // Handles the properties dialog alone; other operations pass through without effect here.
  if (operation && operation->Name == OxaDirectoryOperationProperties) ShowCatalogueProperties(this);
}

TOxaDBSelectionDirectoryObject* TOxaDBSelectionDirectoryObject::addCatalogueFromRow(const db::Query& q, int image,
                                                                                    int selectedImage) {
  auto* catalogue = new TOxaDBSelectionDirectoryObject;
  // While this flag is set the setters store values without calling the server, and SetCreated and
  // SetChanged are allowed. Without it, reading a row would write each value straight back.
  catalogue->SetLoading(true);
  try {
    catalogue->SetImageIndex(image);
    catalogue->SelectedImageIndex = selectedImage;
    catalogue->SetCatalogueName(textOf(q, "NAMN"));
    catalogue->SetCatalogueId(intOf(q, "KATALOG_ID"));
    catalogue->SetParentId(intOf(q, "FORELDER_ID"));
    catalogue->SetOwner(textOf(q, "USR"));
    catalogue->SetCatalogueType(textOf(q, "KATALOGTYPE"));
    catalogue->SetGroupId(intOf(q, "GRUPPE_ID"));
    catalogue->SetMode(intOf(q, "MODUS"));
    // The query for the root catalogues does not select the two times, so they are read only when
    // the column is there.
    if (q.fieldIndex(QStringLiteral("OPPRETTA")) >= 0) {
      catalogue->SetCreated(q.fieldAsDate(q.fieldIndex(QStringLiteral("OPPRETTA"))));
      catalogue->SetChanged(q.fieldAsDate(q.fieldIndex(QStringLiteral("ENDRA"))));
    }
    catalogue->Expanded = textOf(q, "EKSPANDERT") == u"Y";
    // Attached last, so that a failure above can delete a catalogue the tree has not seen. None of
    // the setters needs the parent while loading.
    catalogue->SetParent(this);
  } catch (...) {
    delete catalogue;
    throw;
  }
  catalogue->SetLoading(false);
  return catalogue;
}

bool TOxaDBSelectionDirectoryObject::LoadSubDirectories() {
  db::Query q(GetSession());
  // A catalogue that is its own parent is left out; it would otherwise appear inside itself at
  // each level opened.
  q.setSql(QStringLiteral("select katalog_id, forelder_id, namn, usr, gruppe_id, modus, ekspandert, katalogtype, "
                          "oppretta, endra from lister__katalog where forelder_id = ") +
           QString::number(m_id) + QStringLiteral(" and katalog_id <> forelder_id order by forelder_id desc"));
  try {
    q.execute();
    for (; !q.eof(); q.next()) addCatalogueFromRow(q, 0, 1);
  } catch (const db::DbError& e) {
    // A database error is told to the user and gives false, so opening a branch does not throw for
    // it. Catalogues added before the error stay in the tree.
    showError(e.message());
    return false;
  }
  return true;
}

bool TOxaDBSelectionDirectoryObject::LoadContents() {
  // Lists and reports are both read before the result is formed. Testing them inside one `||`
  // expression would skip the reports as soon as a list was found.
  TOxaDBSelectionObject* list = ReadListObjects(this, kListColumns + QStringLiteral("katalog_id = ") +
                                                          QString::number(m_id) +
                                                          QStringLiteral(" order by liste_id desc"));
  TOxaDBReportObject* report = ReadReportObjects(
      this, QStringLiteral("select item_id rapport_id, folder_id katalog_id, item_name namn, skjema_navn, tabell_navn, "
                           "usr, modus, gruppe_id from rapporter__rapport where folder_id = ") +
                QString::number(m_id) + QStringLiteral(" order by item_name desc"));
  return list || report;
}

int TOxaDBSelectionDirectoryObject::CreateSubCatalogue() {
  db::Session* session = GetSession();
  const int id = TOxaListsPackage(session).NewDirectory(QStringLiteral("Ny katalog"), m_id);
  session->commit();
  // If the subdirectories have been read, the new row is fetched and added as a node. If not,
  // nothing is added: the first load will find the row, and a node made now would then appear
  // twice.
  if (SubDirectoriesLoaded()) {
    db::Query q(session);
    q.setSql(QStringLiteral("select katalog_id, forelder_id, namn, usr, gruppe_id, modus, ekspandert, katalogtype, "
                            "oppretta, endra from lister__katalog where katalog_id = ") +
             QString::number(id));
    q.execute();
    if (!q.eof()) addCatalogueFromRow(q, 0, 1);
  }
  return id;
}

TOxaDBSelectionObject* TOxaDBSelectionDirectoryObject::CreateNewList(int tableID, const QStringList* ids) {
  // The contents are read before the list is made. Read afterwards, they would include the new
  // row, and ReadListObjects below would add the same list once more.
  EnsureContents();
  db::Session* session = GetSession();
  // The list and its rows are one change: a failed add leaves no empty list behind.
  int id = 0;
  try {
    TOxaListsPackage package(session);
    id = package.NewList(m_id, tableID);
    if (ids) package.InsertObjects(id, tableID, *ids);
    session->commit();
  } catch (...) {
    // The error may have come when no transaction was open, so this is tested before rolling back;
    // the original exception then goes on to the caller.
    if (session->transactionBlockOpen()) session->rollback();
    throw;
  }
  // Reads the new row back, so the node shows what the server stored, such as the name, owner and
  // times, rather than values assumed here.
  return ReadListObjects(this, listOfIdSQL(id));
}

// ---- Drops on a catalogue ----------------------------------------------------------------------------

namespace {
bool liesInWriteableCatalogue(TOxaDirectoryContentObject* node) {
  // Moving a node also changes the catalogue it leaves, so that one must be writeable as well. A
  // node directly under something other than a selection catalogue cannot be moved.
  auto* parent = dynamic_cast<TOxaDBSelectionDirectoryObject*>(node->Parent());
  return parent && parent->IsWriteable();
}
}  // namespace

bool TOxaDBSelectionDirectoryObject::CanAcceptDrop(QObject* source, TShiftState) {
  if (!IsWriteable()) return false;
  if (isExplorerDrag(source)) {
    for (TOxaDirectoryContentObject* node : DraggedExplorerNodes(source)) {
      // One unsuitable node refuses the whole drag. A node that already lies here is such a case,
      // as there would be nothing to move.
      if (node->Parent() == this) return false;
      const bool known = dynamic_cast<TOxaDBSelectionDirectoryObject*>(node) ||
                         dynamic_cast<TOxaDBSelectionObject*>(node) || dynamic_cast<TOxaDBReportObject*>(node) ||
                         dynamic_cast<TOxaDBSearchSystemDirectoryContentObject*>(node);
      if (!known) return false;
      // A catalogue cannot be dropped into itself or a catalogue below it, since that would make a
      // loop of parents cut off from the root.
      if (node->IsDirectory() && IsWithin(node)) return false;
    }
    return true;
  }
  return TableObjectsDrag(source) != nullptr;
}

void TOxaDBSelectionDirectoryObject::BuildDropOperations(TOxaDirectoryOperations& operations,
                                                         const TOxaDroppedObjects& dropped, TShiftState) {
  if (auto* drag = TableObjectsDrag(dropped.DragObject)) {
    // The number carries the rows' common table to DropObjects' kind of handling; with rows of no
    // single table it is 0, and the list is made without a table.
    auto* op = new TOxaNumberedOperation(OxaExplorerMenuCreateNewList, QStringLiteral("Ny liste"),
                                         CommonTableIdOf(drag));
    op->Default = true;
    operations.Add(op);
    return;
  }
  if (dropped.Nodes.empty() || !IsWriteable()) return;
  // The menu holds what all dropped nodes have in common. The first node's choices are copied,
  // since intersecting with the empty menu would leave it empty, and each later node narrows them.
  // A movable list gives move and shortcut and a report gives move, so together they offer move.
  bool first = true;
  for (TOxaDirectoryContentObject* node : nodesOf(dropped)) {
    TOxaDirectoryOperations candidates;
    const QString shortcut = QStringLiteral("Lag snarvei");
    if (node->IsDirectory() && IsWithin(node)) {
      candidates.Add(OxaDirectoryOperationShortcut, shortcut);
    } else if (dynamic_cast<TOxaDBSearchSystemDirectoryContentObject*>(node)) {
      candidates.Add(OxaDirectoryOperationShortcut, shortcut);
    } else if (auto* catalogue = dynamic_cast<TOxaDBSelectionDirectoryObject*>(node)) {
      // A move needs write access both to the catalogue itself and to the one it leaves. A
      // shortcut changes neither, so it is offered regardless.
      if (catalogue->IsWriteable() && liesInWriteableCatalogue(catalogue))
        candidates.Add(OxaDirectoryOperationMove, QStringLiteral("Flytt"));
      candidates.Add(OxaDirectoryOperationShortcut, shortcut);
    } else if (dynamic_cast<TOxaDBReportObject*>(node)) {
      // Reports have no shortcut type, so dropping a report together with a table leaves no
      // operation in common.
      candidates.Add(OxaDirectoryOperationMove, QStringLiteral("Flytt"));
    } else if (auto* list = dynamic_cast<TOxaDBSelectionObject*>(node)) {
      if (list->IsWriteable() && liesInWriteableCatalogue(list))
        candidates.Add(OxaDirectoryOperationMove, QStringLiteral("Flytt"));
      candidates.Add(OxaDirectoryOperationShortcut, shortcut);
    }
    if (first) operations.Assign(candidates);
    else operations.Intersect(candidates);
    first = false;
  }
}

void TOxaDBSelectionDirectoryObject::DropObjects(QObject*, TOxaDirectoryOperation* operation,
                                                 const TOxaDroppedObjects& dropped) {
  if (!operation || !IsWriteable()) return;
  if (operation->Name == OxaExplorerMenuCreateNewList) {
    // The drag is tested again because the operation's name says nothing about what was dropped.
    auto* drag = TableObjectsDrag(dropped.DragObject);
    if (!drag) throw Exception(kUnknownOperation);
    CreateNewList(CommonTableIdOf(drag), drag->GetObjectIDs());
  } else if (operation->Name == OxaDirectoryOperationShortcut) {
    // Shortcuts and moves concern explorer nodes. A drag object here means table rows, for which
    // this operation has no meaning.
    if (dropped.DragObject) throw Exception(kUnknownOperation);
    for (TOxaDirectoryContentObject* node : nodesOf(dropped)) {
      if (auto* list = dynamic_cast<TOxaDBSelectionObject*>(node)) CreateListShortcut(this, list->ListId());
      else if (auto* catalogue = dynamic_cast<TOxaDBSelectionDirectoryObject*>(node))
        CreateCatalogueShortcut(this, catalogue->CatalogueId());
      else if (auto* table = dynamic_cast<TOxaDBSearchSystemDirectoryContentObject*>(node))
        CreateSearchFormShortcut(this, table->TableId());
      else throw Exception(kUnknownObjectType);
    }
  } else if (operation->Name == OxaDirectoryOperationMove) {
    if (dropped.DragObject) throw Exception(kUnknownOperation);
    for (TOxaDirectoryContentObject* node : nodesOf(dropped)) {
      // The database comes first, then the tree: each setter writes and commits, and the node gets
      // its new parent after that. The order also matters because the setters find their session
      // through the old parent. If one node fails, those before it have already been moved for
      // good.
      if (auto* list = dynamic_cast<TOxaDBSelectionObject*>(node)) list->SetCatalogueId(m_id);
      else if (auto* catalogue = dynamic_cast<TOxaDBSelectionDirectoryObject*>(node)) catalogue->SetParentId(m_id);
      else if (auto* report = dynamic_cast<TOxaDBReportObject*>(node)) report->SetFolderId(m_id);
      else throw Exception(kUnknownObjectType);
      node->SetParent(this);
    }
  } else {
    throw Exception(kUnknownOperation);
  }
}

// ---- Navigator synchronisation --------------------------------------------------------------------

void TOxaDBSelectionDirectoryObject::SynchronizeNavigator(bool newNavigator) {
  db::Session* session = GetSession();
  auto registry = CreateDBRegister(session);
  static const QString kPrevGroups = QStringLiteral("oxaexplorerdbnavigatorprevgroups");
  // Finds shortcuts in the standard navigator catalogues that this navigator should have and
  // lacks. Plain lists in those catalogues are left out by the test on the shortcut type.
  QString sql = QStringLiteral(
      "select t1.namn namn, t1.tabell_id tabell_id, t1.snarvegtype snarvegtype, t1.snarveg_til_liste_id liste_id, "
      "t1.snarveg_til_katalog_id katalog_id from lister__liste t1, lister__katalog t2 where t1.katalog_id = "
      "t2.katalog_id and t2.katalogtype = 'STANDARDNAVIGATOR' and t1.snarvegtype is not null ");
  QList<int> previous;
  // A new navigator takes them all. An existing one takes those changed since it was itself
  // changed, or belonging to a group the user was not in last time, so that shortcuts the user has
  // deleted do not return at each start. With previous groups 3 and 5 the addition reads "and
  // (t1.endra > :navigator_changed or t1.gruppe_id not in (3,5))".
  if (!newNavigator) {
    const QString text = registry->PropertyExists(kPrevGroups) ? registry->ReadAsString(kPrevGroups) : QString();
    // Only whole numbers go into the statement, whatever the setting holds.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      bool ok = false;
      const int id = part.trimmed().toInt(&ok);
      if (ok) previous << id;
    }
    sql += QStringLiteral(" and (t1.endra > :navigator_changed ");
    if (!previous.isEmpty()) {
      QStringList ids;
      for (int id : previous) ids << QString::number(id);
      sql += QStringLiteral(" or t1.gruppe_id not in (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    sql += QLatin1Char(')');
  }
  // Leaves out a shortcut this catalogue already holds. Null columns must count as equal here,
  // since a search-form shortcut has no list and no catalogue; a plain "=" would never match and
  // the shortcut would be made again.
  sql += QStringLiteral(" and not exists (select liste_id from lister__liste t3 where t3.katalog_id = ") +
         QString::number(m_id) +
         QStringLiteral(
             " and t3.tabell_id is not distinct from t1.tabell_id and t3.snarvegtype = t1.snarvegtype and "
             "(t3.snarveg_til_liste_id = t1.snarveg_til_liste_id or (t3.snarveg_til_liste_id is null and "
             "t1.snarveg_til_liste_id is null)) and (t3.snarveg_til_katalog_id = t1.snarveg_til_katalog_id or "
             "(t3.snarveg_til_katalog_id is null and t1.snarveg_til_katalog_id is null))) "
             "order by t1.tabell_id, t1.snarvegtype, t1.snarveg_til_liste_id, t1.snarveg_til_katalog_id");
  struct Row {
    QString name, type;
    int table, list, catalogue;
  };
  // All rows are copied out and the query is closed before any shortcut is made, because making
  // one runs statements and commits on the same session.
  QList<Row> rows;
  {
    db::Query q(session);
    q.setSql(sql);
    if (!newNavigator) {
      q.declareVariable(QStringLiteral("navigator_changed"), db::DataType::Date);
      q.setVariable(QStringLiteral("navigator_changed"), m_changed);
    }
    q.execute();
    for (; !q.eof(); q.next())
      rows << Row{textOf(q, "NAMN"), textOf(q, "SNARVEGTYPE"), intOf(q, "TABELL_ID"), intOf(q, "LISTE_ID"),
                  intOf(q, "KATALOG_ID")};
  }
  // The same shortcut can stand in several standard navigators. The ordering puts such rows next
  // to each other, so comparing with the last one used is enough: two rows for the search form of
  // table 12 make one shortcut, named after the first.
  const Row* last = nullptr;
  for (const Row& row : rows) {
    if (last && last->table == row.table && last->type == row.type && last->list == row.list &&
        last->catalogue == row.catalogue)
      continue;
    last = &row;
    if (row.type == u"SOKJESKJEMA") CreateSearchFormShortcut(this, row.table, row.name);
    else if (row.type == u"LISTE") CreateListShortcut(this, row.list, row.name);
    else if (row.type == u"KATALOG") CreateCatalogueShortcut(this, row.catalogue, row.name);
  }
  // Stores the groups the user is in now, for comparison at the next start. This comes after the
  // shortcuts, so if making one fails, the old groups stay and the new group's shortcuts are tried
  // again.
  db::Query groups(session);
  groups.setSql(QStringLiteral("select gruppe_id from lister__brukar_gruppe where usr = ") + kUser +
                QStringLiteral(" order by gruppe_id"));
  groups.execute();
  QStringList ids;
  for (; !groups.eof(); groups.next()) ids << QString::number(groups.fieldAsInteger(0));
  // The setting is committed by this step, on the list session.
  registry->WriteAsString(kPrevGroups, ids.join(QLatin1Char(',')));
  session->commit();
}

// ---- Root catalogue ------------------------------------------------------------------------------------

namespace {

// A catalogue the user has that cannot be reached from the root (its own parent, or a loop of
// parents) is corrupt data: it is told, and left as it is for the administrator, instead of a new
// one being made beside it at every start.
Exception corruptCatalogue(const QString& name, int id) {
  return Exception(QStringLiteral("Katalogen «%1» (katalog %2) henger ikke sammen med rotkatalogen i databasen og "
                                  "kan ikke vises. Kontakt systemansvarlig.")
                       .arg(name)
                       .arg(id));
}

}  // namespace

TOxaDBSelectionRootDirectoryObject::TOxaDBSelectionRootDirectoryObject() {
  // The root has no database row and no session yet, so its name must be set as if loading;
  // otherwise the setter would try to write it.
  SetLoading(true);
  SetCatalogueName(QStringLiteral("Utvalg"));
  SetLoading(false);
  // Id 0 marks the top: Delete refuses it, and FindCatalogue expects each path to end in it.
  m_id = 0;
  // Drops the entries the catalogue constructor added, so the root can be neither deleted nor
  // given a properties dialog from its menu.
  Operations.Clear();
  Operations.Add(OxaDirectoryOperationExplore, QStringLiteral("Åpne"))->Default = true;
}

bool TOxaDBSelectionRootDirectoryObject::LoadSubDirectories() {
  db::Query q(GetSession());
  // The view decides which catalogues stand directly under the root. Database errors are not
  // caught here, unlike in the ordinary catalogue, and go on to the caller.
  q.setSql(QStringLiteral("select katalog_id, forelder_id, namn, usr, gruppe_id, modus, ekspandert, katalogtype "
                          "from lister__rotkatalogar order by forelder_id desc, katalog_id"));
  q.execute();
  TOXA_MetaController* controller = GetMetaController();
  for (; !q.eof(); q.next()) {
    TOxaDBSelectionDirectoryObject* catalogue = addCatalogueFromRow(q, 7, 6);
    if (controller) {
      catalogue->SetLargeImages(controller->GetLargeTableImages());
      catalogue->SetSmallImages(controller->GetSmallTableImages());
    }
  }
  return true;
}

TOxaDBSelectionDirectoryObject* TOxaDBSelectionRootDirectoryObject::FindCatalogue(int id) {
  // The server gives the path from the catalogue up to the top, with ids parted by "#". "42#7#0"
  // says that 42 lies in 7, which lies in the top, 0.
  const QString path = TOxaListsPackage(GetSession()).CallString(QStringLiteral("katalog_sti"), {id});
  QList<int> ids;
  for (const QString& part : path.split(QLatin1Char('#'), Qt::SkipEmptyParts)) ids << part.toInt();
  // An empty path, or one that ends elsewhere than at this root, means the catalogue cannot be
  // reached in the tree.
  if (ids.isEmpty() || ids.last() != CatalogueId()) return nullptr;
  TOxaDBSelectionDirectoryObject* current = this;
  // Walks the path downwards, loading each level as needed. For 42, 7, 0 it starts at index 1,
  // finds 7 under the root, then 42 under 7. An id not found at the present level is passed over
  // and the next one is sought at the same level, since the root may show a catalogue directly
  // though its parent is not shown.
  auto pass = [&](int from) {
    for (int i = from; i >= 0; --i) {
      current->EnsureSubDirectories();
      for (int s = 0; s < current->SubDirectoryCount(); ++s) {
        auto* sub = dynamic_cast<TOxaDBSelectionDirectoryObject*>(current->SubDirectory(s));
        if (sub && sub->CatalogueId() == ids.at(i)) {
          current = sub;
          break;
        }
      }
    }
  };
  // The top (0) is the root itself; the path below it starts at the second-last id.
  pass(int(ids.size()) - 2);
  // A second walk from where the first one stopped, for the case where passing over ids left the
  // goal one or more levels away.
  if (current->CatalogueId() != id) pass(int(ids.size()) - 2);
  // The root itself is not an answer: asking for id 0 gives null, as does a walk that stopped
  // short.
  return current->CatalogueId() == id && current != this ? current : nullptr;
}

TOxaDBSelectionDirectoryObject* TOxaDBSelectionRootDirectoryObject::FindUserRootCatalogue() {
  db::Query q(GetSession());
  q.setSql(QStringLiteral("select katalog_id from lister__rotkatalogar where usr = ") + kUser);
  q.execute();
  TOxaDBSelectionDirectoryObject* found = nullptr;
  QList<int> ids;
  // The ids are gathered first, because FindCatalogue runs statements of its own on the same
  // session. With several rows the last one decides the result.
  for (; !q.eof(); q.next()) ids << int(q.fieldAsInteger(0));
  for (int id : ids) found = FindCatalogue(id);
  return found;
}

TOxaDBSelectionDirectoryObject* TOxaDBSelectionRootDirectoryObject::GetLastAccessedCatalogue() {
  db::Query q(GetSession());
  q.setSql(QStringLiteral("select katalog_id from lister__katalog where katalogtype = 'SIST_AKSESSERT' and usr = ") +
           kUser + QStringLiteral(" order by katalog_id"));
  q.execute();
  const int rows = q.rowCount();
  const int id = rows > 0 ? int(q.fieldAsInteger(0)) : 0;
  TOxaDBSelectionDirectoryObject* found = rows > 0 ? FindCatalogue(id) : nullptr;
  // A row exists but the tree does not lead to it. Making a new catalogue in its place would add
  // one more at each call, so this stops instead.
  if (rows > 0 && !found) throw corruptCatalogue(QStringLiteral("Sist brukt"), id);
  if (!found) {
    // The catalogue for recently used lists lives inside the navigator, so a missing navigator is
    // made first by this call.
    TOxaDBSelectionDirectoryObject* navigator = GetNavigatorCatalogue();
    // CreateSubCatalogue returns an id, and FindCatalogue turns it into a node by loading down to
    // it. The two setters below then write to the database at once, and the type is what the query
    // above looks for next time.
    found = FindCatalogue(navigator->CreateSubCatalogue());
    OXA_ASSERT(found);
    found->SetCatalogueName(QStringLiteral("Sist brukt"));
    found->SetCatalogueType(QStringLiteral("SIST_AKSESSERT"));
  } else if (rows > 1) {
    ShowMessage(QStringLiteral("Flere kataloger er definert som sist-aksessert-katalog. Har valgt den første"));
  }
  return found;
}

TOxaDBSelectionDirectoryObject* TOxaDBSelectionRootDirectoryObject::GetNavigatorCatalogue() {
  db::Query q(GetSession());
  q.setSql(QStringLiteral("select katalog_id from lister__katalog where katalogtype = 'NAVIGATOR' and usr = ") + kUser +
           QStringLiteral(" order by katalog_id"));
  q.execute();
  const int rows = q.rowCount();
  const int id = rows > 0 ? int(q.fieldAsInteger(0)) : 0;
  TOxaDBSelectionDirectoryObject* found = rows > 0 ? FindCatalogue(id) : nullptr;
  if (rows > 0 && !found) throw corruptCatalogue(QStringLiteral("Navigator"), id);
  if (found) {
    // An existing navigator is brought up to date at each call, which reads and may write in the
    // database; this is more than a plain lookup.
    found->SynchronizeNavigator(false);
  } else {
    // The navigator is made under the user's own root catalogue, which must already exist; it is
    // not created here.
    TOxaDBSelectionDirectoryObject* userRoot = FindUserRootCatalogue();
    if (!userRoot) throw Exception(QStringLiteral("Kan ikke finne bruker sin rotkatalog"));
    found = FindCatalogue(userRoot->CreateSubCatalogue());
    OXA_ASSERT(found);
    found->SetCatalogueName(QStringLiteral("Navigator"));
    found->SetCatalogueType(QStringLiteral("NAVIGATOR"));
    // Done last, when name and type are in place. The true value takes over all standard
    // shortcuts, as there are no earlier groups or times to compare with.
    found->SynchronizeNavigator(true);
  }
  if (rows > 1) ShowMessage(QStringLiteral("Flere kataloger er definert som navigator-katalog. Har valgt den første"));
  return found;
}

TOxaDBSelectionObject* TOxaDBSelectionRootDirectoryObject::FindListObject(int listID) {
  // With one argument this server routine tells which catalogue a list lies in; SetCatalogueId
  // calls the same name with two to change it.
  const int catalogueID = TOxaListsPackage(GetSession()).CallInteger(QStringLiteral("liste_katalog"), {listID});
  if (catalogueID <= 0) return nullptr;
  TOxaDBSelectionDirectoryObject* catalogue = FindCatalogue(catalogueID);
  if (!catalogue) return nullptr;
  // The catalogue's lists may not have been read yet, and the search below sees loaded nodes
  // alone.
  catalogue->EnsureContents();
  for (int i = 0; i < catalogue->ContentCount(); ++i)
    if (auto* list = dynamic_cast<TOxaDBSelectionObject*>(catalogue->Content(i)); list && list->ListId() == listID)
      return list;
  return nullptr;
}

// ---- List objects ----------------------------------------------------------------------------------------

TOxaDBSelectionObject::TOxaDBSelectionObject() : m_list(std::make_shared<TOxaDBSelectionObjectImp>(this)) {
  // Index 0 holds the table's name and index 1 the owner; both setters write by index, so the
  // places must exist.
  GetValues() = QStringList{QString(), QString()};
  Operations.Add(OxaDirectoryOperationOpen, QStringLiteral("Åpne"))->Default = true;
  Operations.Add(OxaDirectoryOperationOpenNew, QStringLiteral("Åpne ny"));
  Operations.Add(OxaDirectoryOperationSplitter, QStringLiteral("-"));
  Operations.Add(OxaDirectoryOperationDelete, QStringLiteral("Slett"));
  Operations.Add(OxaDirectoryOperationSplitter, QStringLiteral("-"));
  Operations.Add(OxaDirectoryOperationShortcut, QStringLiteral("Lag snarvei"));
  Operations.Add(OxaDirectoryOperationSplitter, QStringLiteral("-"));
  Operations.Add(OxaDirectoryOperationProperties, QStringLiteral("Egenskaper"));
}

// The list interface is shared and can be held by a window after the node is deleted. Detaching
// clears its pointer back to the node, so later calls raise an error instead of reaching freed
// memory.
TOxaDBSelectionObject::~TOxaDBSelectionObject() { static_cast<TOxaDBSelectionObjectImp*>(m_list.get())->Detach(); }

TOxaDBSelectionDirectoryObject* TOxaDBSelectionObject::Catalogue() const {
  return dynamic_cast<TOxaDBSelectionDirectoryObject*>(Parent());
}

TOXA_MetaController* TOxaDBSelectionObject::GetMetaController() {
  TOxaDBSelectionDirectoryObject* catalogue = Catalogue();
  return catalogue ? catalogue->GetMetaController() : nullptr;
}

db::Session* TOxaDBSelectionObject::GetSession() {
  TOxaDBSelectionDirectoryObject* catalogue = Catalogue();
  // Null when the list lies in no catalogue, where a catalogue without a parent would stop the
  // program flow with an assertion. IsWriteable relies on this to answer quietly.
  return catalogue ? catalogue->GetSession() : nullptr;
}

TOxaListsPackage TOxaDBSelectionObject::package() {
  db::Session* session = GetSession();
  // Each call to the server goes through here, so a list taken out of its catalogue is stopped
  // before anything is sent.
  OXA_ASSERT_MSG(session, QStringLiteral("Lista ligg ikkje i nokon katalog"));
  return TOxaListsPackage(session);
}

void TOxaDBSelectionObject::write(const QString& procedure, const QVariant& value) {
  // Committed by the change itself, on the list session: it never waits for, nor rides along
  // with, another operation's commit.
  package().Call(procedure, {m_id, value});
  GetSession()->commit();
}

bool TOxaDBSelectionObject::IsWriteable() {
  if (m_writeable == -1) {
    // Without a session the answer is no, but it is not kept: once the list has a catalogue, the
    // server is asked.
    if (!GetSession()) return false;
    m_writeable = package().CallBoolean(QStringLiteral("liste_skrivbar"), {m_id}) ? 1 : 0;
  }
  return m_writeable == 1;
}

void TOxaDBSelectionObject::SetListId(int id) {
  // The id names the database row this node stands for, so it is set while reading and fixed from
  // then on.
  if (!m_loading) throw Exception(QStringLiteral("Kan ikke endre id-nummeret på lista"));
  m_id = id;
}

void TOxaDBSelectionObject::SetCatalogueId(int id) {
  if (id == m_catalogueID) return;
  // Changes the database row and the stored id; the node's place in the tree is changed by the
  // caller, as in DropObjects.
  if (!m_loading) write(QStringLiteral("liste_katalog"), id);
  m_catalogueID = id;
}

void TOxaDBSelectionObject::SetListName(const QString& name) {
  // Compares the shown name as well, so a name changed on the screen alone is still brought into
  // line with the stored one.
  if (name == m_listName && name == Name()) return;
  if (!m_loading) write(QStringLiteral("liste_namn"), name);
  m_listName = name;
  SetName(name);
}

void TOxaDBSelectionObject::SetOwner(const QString& owner) {
  if (owner == m_owner) return;
  if (!m_loading) write(QStringLiteral("liste_eigar"), owner);
  m_owner = owner;
  GetValues()[1] = owner;
}

void TOxaDBSelectionObject::SetGroupId(int groupID) {
  if (groupID == m_groupID) return;
  if (!m_loading) write(QStringLiteral("liste_gruppe"), intOrNull(groupID));
  m_groupID = groupID;
}

void TOxaDBSelectionObject::SetMode(int mode) {
  if (mode == m_mode) return;
  if (!m_loading) write(QStringLiteral("liste_modus"), mode);
  m_mode = mode;
}

void TOxaDBSelectionObject::SetTableId(int tableID) {
  // An unchanged table is skipped only when the type column has its text. A newly made node whose
  // row has no table would otherwise keep an empty column instead of "Ukjent tabelltype".
  if (tableID == m_tableID && !GetValues()[0].isEmpty()) return;
  if (!m_loading) write(QStringLiteral("liste_tabell"), intOrNull(tableID));
  m_tableID = tableID;
  // The controller is found through the parent, which is why ReadListObjects attaches the node
  // before it calls this.
  TOXA_MetaController* controller = GetMetaController();
  TOxaMetaData_Table* table = controller && controller->GetMetaData()
                                  ? controller->GetMetaData()->FindTableByID(tableID)
                                  : nullptr;
  GetValues()[0] = table ? table->DISPLAY_NAVN() : QStringLiteral("Ukjent tabelltype");
}

void TOxaDBSelectionObject::SetQuery(const QString& query) {
  if (query == m_query) return;
  if (!m_loading) write(QStringLiteral("liste_sporring"), query);
  m_query = query;
  // The kind follows from the query and is worked out in this one place, so the two cannot drift
  // apart. Save filters compare it to tell query lists from plain ones.
  m_kind = OxaListKindOfQuery(query);
}

void TOxaDBSelectionObject::SetComment(const QString& comment) {
  if (comment == m_comment) return;
  if (!m_loading) write(QStringLiteral("liste_kommentar"), comment);
  m_comment = comment;
}

void TOxaDBSelectionObject::SetShortcut(const QString& type, int listID, int catalogueID) {
  // What a shortcut points at is settled when its row is made; to point elsewhere, a new shortcut
  // is needed.
  if (!m_loading) throw Exception(QStringLiteral("Kan ikke endre snarveiinformasjon"));
  m_shortcutType = type;
  m_shortcutList = listID;
  m_shortcutCatalogue = catalogueID;
}

void TOxaDBSelectionObject::SetTimes(const QDateTime& created, const QDateTime& changed) {
  if (!m_loading) throw Exception(kTimes);
  m_created = created;
  m_changed = changed;
}

void TOxaDBSelectionObject::SetUserData(const QString& data) {
  // There is no test for an unchanged value here, so each call outside loading writes and commits.
  if (!m_loading) write(QStringLiteral("liste_brukardata"), data);
  m_userData = data;
}

void TOxaDBSelectionObject::UpdateImages() {
  TOXA_MetaController* controller = GetMetaController();
  TOxaMetaData_Table* table = controller && controller->GetMetaData() && m_tableID > 0
                                  ? controller->GetMetaData()->FindTableByID(m_tableID)
                                  : nullptr;
  // Picture 7 stands in when the table is unknown or missing. A catalogue shortcut gets picture 0
  // whatever its table says.
  int image = table ? table->ImageIndex() : 7;
  if (m_shortcutType == u"KATALOG") image = 0;
  SetImageIndex(image);
  // The overlay tells the types apart: 1 for a list, 0 for a shortcut to a search form or
  // catalogue, 2 for a shortcut to a list, and -1, no overlay, for a type not known here.
  if (m_shortcutType.isEmpty()) SetOverlayIndex(1);
  else if (m_shortcutType == u"SOKJESKJEMA" || m_shortcutType == u"KATALOG") SetOverlayIndex(0);
  else if (m_shortcutType == u"LISTE") SetOverlayIndex(2);
  else SetOverlayIndex(-1);
}

void TOxaDBSelectionObject::UpdateOperations() {
  // Write access can only be asked for once the list has a catalogue, so the delete entry is
  // settled here and not in the constructor.
  if (TOxaDirectoryOperation* del = Operations.FindByName(OxaDirectoryOperationDelete))
    del->Enabled = GetSession() && IsWriteable();
}

void TOxaDBSelectionObject::ExecuteOperation(QObject*, TOxaDirectoryOperation* operation) {
  if (!operation) return;
  if (operation->Name == OxaDirectoryOperationShortcut) {
    // The shortcut is placed in the same catalogue as this list. Without a catalogue there is
    // nowhere to put it, and nothing happens.
    if (TOxaDBSelectionDirectoryObject* catalogue = Catalogue()) CreateListShortcut(catalogue, m_id);
  } else if (operation->Name == OxaDirectoryOperationProperties) {
    ShowListProperties(this);
  }
}

bool TOxaDBSelectionObject::Delete() {
  package().Call(QStringLiteral("liste_slett"), {m_id});
  GetSession()->commit();
  return true;
}

bool TOxaDBSelectionObject::CanAcceptDrop(QObject* source, TShiftState) {
  auto* drag = TableObjectsDrag(source);
  // A shortcut holds no rows of its own, so rows are dropped on the list it points at and not on
  // the shortcut.
  if (!drag || IsShortcut() || !IsWriteable()) return false;
  // A list without a table takes rows of any table. A list of table 12 takes a drag whose common
  // table is 12, and refuses table 15 as well as a mixed drag, whose table is 0.
  return m_tableID <= 0 || CommonTableIdOf(drag) == m_tableID;
}

void TOxaDBSelectionObject::BuildDropOperations(TOxaDirectoryOperations& operations, const TOxaDroppedObjects& dropped,
                                                TShiftState) {
  if (!TableObjectsDrag(dropped.DragObject)) return;
  operations.Add(OxaExplorerMenuAddToList, QStringLiteral("Legg til liste"))->Default = true;
}

void TOxaDBSelectionObject::DropObjects(QObject*, TOxaDirectoryOperation* operation,
                                        const TOxaDroppedObjects& dropped) {
  // Write access is asked for again here, since this is the step that changes the list.
  if (!operation || !IsWriteable()) return;
  auto* drag = TableObjectsDrag(dropped.DragObject);
  if (operation->Name == OxaExplorerMenuAddToList && drag)
    AddObjects(CommonTableIdOf(drag), *drag->GetObjectIDs(), nullptr);
}

void TOxaDBSelectionObject::AddObjects(int tableID, const QStringList& ids, QStringList* added) {
  db::Session* session = GetSession();
  QStringList result;
  // The rows go in as one change: either the commit keeps them all, or the rollback takes them out
  // and the exception goes on to the caller.
  try {
    result = package().InsertObjects(m_id, tableID, ids);
    session->commit();
  } catch (...) {
    session->rollback();
    throw;
  }
  // Reached after the commit, so the caller is told of rows that are really stored. They are
  // appended to what `added` already holds.
  if (added) *added << result;
}

void TOxaDBSelectionObject::RemoveObjects(int tableID, const QStringList& ids) {
  package().RemoveObjects(m_id, tableID, ids);
  GetSession()->commit();
}

void TOxaDBSelectionObject::MarkModified() {
  db::Session* session = GetSession();
  package().Call(QStringLiteral("liste_modifisert"), {m_id});
  session->commit();
  // The server sets the time of change, so it is read back after the commit instead of being
  // guessed from the local clock. If the row is gone, the old time stays.
  db::Query q(session);
  q.setSql(QStringLiteral("select endra from lister__liste where liste_id = :id"));
  q.declareVariable(QStringLiteral("id"), db::DataType::Integer);
  q.setVariable(QStringLiteral("id"), m_id);
  q.execute();
  if (!q.eof()) m_changed = q.fieldAsDate(0);
}

TOxaDBSelectionObject* TOxaDBSelectionObjectImp::node() const {
  // Null after the node's destructor has called Detach. Going through this method turns a late
  // call into an error the user can read.
  if (!m_node) throw Exception(OxaObjectGoneText);
  return m_node;
}

std::shared_ptr<IOxaTableObjectIterator> TOxaDBSelectionObjectImp::GetIterator() {
  node();
  throw Exception(QStringLiteral("Ikkje implementert"));
}

QString TOxaDBSelectionObjectImp::GetObjectIDsSQLQuery() {
  node();
  RaiseInternalError(QStringLiteral("Ikke implementert ennå"),
                     QStringLiteral("TOxaDBSelectionObjectImp.GetObjectIDsSQLQuery"));
}

TOxaDBSelectionObject* ReadListObjects(TOxaDBSelectionDirectoryObject* catalogue, const QString& sql) {
  // Reads one or many lists with the same code: a whole catalogue from LoadContents, or a single
  // new row by id. The result is the first node read, which for a single id is the new list, or
  // null when no row matched.
  OXA_ASSERT(catalogue);
  db::Query q(catalogue->GetSession());
  q.setSql(sql);
  q.execute();
  TOxaDBSelectionObject* first = nullptr;
  for (; !q.eof(); q.next()) {
    auto* list = new TOxaDBSelectionObject;
    // Attached before the values are set, unlike in addCatalogueFromRow, because SetTableId finds
    // the table's name through the parent.
    list->SetParent(catalogue);
    list->SetLoading(true);
    try {
      list->SetListId(intOf(q, "LISTE_ID"));
      list->SetCatalogueId(intOf(q, "KATALOG_ID"));
      list->SetListName(textOf(q, "NAMN"));
      list->SetOwner(textOf(q, "USR"));
      list->SetGroupId(intOf(q, "GRUPPE_ID"));
      list->SetMode(intOf(q, "MODUS"));
      list->SetTableId(intOf(q, "TABELL_ID"));
      list->SetQuery(textOf(q, "SPORRING"));
      list->SetComment(textOf(q, "KOMMENTAR"));
      list->SetShortcut(textOf(q, "SNARVEGTYPE"), intOf(q, "SNARVEG_TIL_LISTE_ID"), intOf(q, "SNARVEG_TIL_KATALOG_ID"));
      list->SetTimes(q.fieldAsDate(q.fieldIndex(QStringLiteral("OPPRETTA"))),
                     q.fieldAsDate(q.fieldIndex(QStringLiteral("ENDRA"))));
      list->SetUserData(textOf(q, "BRUKARDATA"));
    } catch (...) {
      // The flag is cleared on failure too; a node left in the loading state would take later
      // changes without sending them to the database.
      list->SetLoading(false);
      throw;
    }
    list->SetLoading(false);
    // Comes after all the setters, since the picture depends on both the table and the shortcut
    // type.
    list->UpdateImages();
    if (!first) first = list;
  }
  return first;
}

namespace {
TOxaDBSelectionObject* makeShortcut(TOxaDBSelectionDirectoryObject* catalogue, const QString& type, int table, int list,
                                    int target, const QString& name) {
  OXA_ASSERT(catalogue);
  // As in CreateNewList, the contents must be loaded before the row exists, or the new shortcut
  // would later be read a second time.
  catalogue->EnsureContents();
  db::Session* session = catalogue->GetSession();
  const QVariant noText = QVariant(QMetaType(QMetaType::QString));
  // Unused targets are passed as 0 and become null. For a shortcut to list 17, the list is 17
  // while table and catalogue are null. A missing name is sent as null too, and the owner is the
  // logged-on user in capitals.
  const int id = TOxaListsPackage(session).NewListFull(catalogue->CatalogueId(), intOrNull(table),
                                                       name.isEmpty() ? noText : QVariant(name),
                                                       session->logonUsername().toUpper(), type, intOrNull(list),
                                                       intOrNull(target));
  // Read on the same session, which sees its own new row although the commit comes afterwards.
  TOxaDBSelectionObject* made = ReadListObjects(catalogue, listOfIdSQL(id));
  session->commit();
  return made;
}
}  // namespace

TOxaDBSelectionObject* TOxaDBSelectionDirectoryObject::CreateNamedList(int tableID, const QString& name) {
  // An empty shortcut type makes an ordinary list, so named lists and shortcuts share one way of
  // being made.
  return makeShortcut(this, QString(), tableID, 0, 0, name);
}

TOxaDBSelectionObject* CreateCatalogueShortcut(TOxaDBSelectionDirectoryObject* catalogue, int catalogueID,
                                               const QString& name) {
  return makeShortcut(catalogue, QStringLiteral("KATALOG"), 0, 0, catalogueID, name);
}

TOxaDBSelectionObject* CreateListShortcut(TOxaDBSelectionDirectoryObject* catalogue, int listID, const QString& name) {
  return makeShortcut(catalogue, QStringLiteral("LISTE"), 0, listID, 0, name);
}

TOxaDBSelectionObject* CreateSearchFormShortcut(TOxaDBSelectionDirectoryObject* catalogue, int tableID,
                                                const QString& name) {
  return makeShortcut(catalogue, QStringLiteral("SOKJESKJEMA"), tableID, 0, 0, name);
}

QString GetListSelectSQL(TOxaDBSelectionObject* list) {
  OXA_ASSERT(list);
  // Uses the list's own id, table and query and does not follow shortcuts; a caller with a
  // shortcut must find the target first, as the report drop does.
  return OxaListObjectIDsSQL(list->GetMetaController(), list->ListId(), list->TableId(), list->Query());
}

std::shared_ptr<IOxaDBList> ListOfNode(TOxaDirectoryContentObject* node) {
  auto* list = dynamic_cast<TOxaDBSelectionObject*>(node);
  if (!list) return nullptr;
  // A list shortcut is replaced by its target's list, sought from the root because the target may
  // lie in any catalogue. A target that no longer exists gives null.
  if (list->ShortcutType() == u"LISTE") {
    auto* root = list->FindAncestorOfClass<TOxaDBSelectionRootDirectoryObject>();
    OXA_ASSERT_MSG(root, kNoRoot);
    TOxaDBSelectionObject* target = root->FindListObject(list->ShortcutListId());
    return target ? target->GetDBList() : nullptr;
  }
  // The remaining shortcut types lead to a search form or a catalogue and have no list to give.
  return list->IsShortcut() ? nullptr : list->GetDBList();
}

// ---- Opening -------------------------------------------------------------------------------------------

namespace {
// Keeps a list alive for as long as its window lives.
class ListKeeper : public QObject {
 public:
  // The window becomes the QObject parent, so Qt deletes the keeper together with the window and
  // the shared list is released then.
  ListKeeper(QObject* window, std::shared_ptr<IOxaDBList> list) : QObject(window), m_list(std::move(list)) {}

 private:
  std::shared_ptr<IOxaDBList> m_list;
};

TOXA_MetaController* controllerOf(TOxaDirectoryContentObject* node) {
  // The two node types have no common base for this here, so each is tried; other nodes have no
  // controller to give.
  if (auto* list = dynamic_cast<TOxaDBSelectionObject*>(node)) return list->GetMetaController();
  if (auto* table = dynamic_cast<TOxaDBSearchSystemDirectoryContentObject*>(node)) return table->GetMetaController();
  return nullptr;
}

void browseTable(TOXA_MetaController* controller, int tableID) {
  OXA_ASSERT(controller && controller->GetMetaData());
  TOxaMetaData_Table* table = controller->GetMetaData()->FindTableByID(tableID);
  if (!table) throw Exception(QStringLiteral("Klarte ikke finne metatabell med id: ") + QString::number(tableID));
  controller->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(table, nullptr));
}
}  // namespace

QObject* ShowListWindow(TOXA_MetaController* controller, std::shared_ptr<IOxaDBList> list) {
  OXA_ASSERT(controller && list);
  if (list->GetTableID() == 0) throw Exception(QStringLiteral("Heterogene lister er ikke støttet ennå"));
  // Read while `list` is still held, as the pointer is moved into the keeper at the end.
  const int listID = list->GetListID();
  TfrmObjektRedigering* window = TfrmObjektRedigering::BrowseList(controller, list.get());
  if (!window) return nullptr;
  // The main window finds the window of a list again by this, to bring it forward.
  window->setProperty(OxaShownListIDProperty, listID);
  // Not a leak: the window owns the keeper. Without it the list could be released when the caller
  // lets go, while the window still shows it.
  new ListKeeper(window, std::move(list));
  return window;
}

TOxaDirectoryObject* OpenExplorerObject(TOxaDirectoryContentObject* node, bool) {
  // Opens windows for tables and lists and returns null for them. A non-null result is a catalogue
  // that the explorer should go to, which happens for catalogue shortcuts alone.
  if (auto* table = dynamic_cast<TOxaDBSearchSystemDirectoryContentObject*>(node)) {
    browseTable(table->GetMetaController(), table->TableId());
    return nullptr;
  }
  auto* list = dynamic_cast<TOxaDBSelectionObject*>(node);
  if (!list) return nullptr;
  if (list->ShortcutType() == u"SOKJESKJEMA") {
    browseTable(controllerOf(list), list->TableId());
    return nullptr;
  }
  if (list->ShortcutType() == u"KATALOG") {
    auto* root = list->FindAncestorOfClass<TOxaDBSelectionRootDirectoryObject>();
    OXA_ASSERT_MSG(root, kNoRoot);
    // Gives null when the catalogue the shortcut points at is gone or cannot be reached from the
    // root.
    return root->FindCatalogue(list->ShortcutCatalogueId());
  }
  // Covers both plain lists and list shortcuts. A shortcut without a living target opens nothing.
  if (std::shared_ptr<IOxaDBList> shown = ListOfNode(list)) ShowListWindow(controllerOf(list), shown);
  return nullptr;
}

// ---- Explorer root -------------------------------------------------------------------------------------

namespace {
// A plain coloured square with a letter: the explorer's own pictures.
QImage explorerPicture(int size, QRgb colour, QChar letter) {
  // The sizes follow from `size`: at 16 the square runs from 1 to 15, leaving a clear edge of one
  // pixel, and the letter is 16 * 2 / 3 = 10 pixels high; at 32 it is 21.
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor::fromRgb(colour));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(size * 2 / 3);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(letter));
  return image;
}

void fillExplorerImages(TOxaImageListImages& images) {
  // The pictures are square, so the width alone is used.
  const int s = images.Size().width();
  // 0..1 folder closed/open, 2 the root, 3 unused, 4 data sources, 5 selections and tools,
  // 6..7 spare, 8 explorer, 9 password, 10 SQL window
  const struct {
    QRgb colour;
    char letter;
  } pictures[] = {{0xffd9a520, 'K'}, {0xffe8b830, 'K'}, {0xff3060a0, 'O'}, {0xff808080, ' '},
                  {0xff2080a0, 'D'}, {0xff40a040, 'U'}, {0xff808080, ' '}, {0xff808080, ' '},
                  {0xff6040a0, 'E'}, {0xffa04040, 'P'}, {0xff404040, 'S'}};
  // A picture's index is its place in the table, and nodes refer to it by number. New pictures
  // belong at the end, or the numbers used by the branches and tools would shift.
  for (const auto& p : pictures) images.Add(explorerPicture(s, p.colour, QChar::fromLatin1(p.letter)));
}
}  // namespace

TOxaDBRootDirectoryObject::TOxaDBRootDirectoryObject(TOXA_MetaController* controller, db::Session* listSession,
                                                     const QString& title)
    : m_controller(controller),
      m_session(listSession),
      m_small(std::make_unique<TOxaImageListImages>(QSize(16, 16))),
      m_large(std::make_unique<TOxaImageListImages>(QSize(32, 32))) {
  SetContentControllerClass([] { return std::make_shared<TOxaDBDirectoryContentController>(); });
  SetName(title);
  fillExplorerImages(*m_small);
  fillExplorerImages(*m_large);
  // The lists are lent as plain pointers and stay owned by this root, so they must outlive each
  // node that draws with them.
  SetSmallImages(m_small.get());
  SetLargeImages(m_large.get());
  SetImageIndex(2);
  SelectedImageIndex = 2;
  Operations.Add(OxaDirectoryOperationExplore, QStringLiteral("Åpne"))->Default = true;
}

// C++ destroys members before the base class destructor runs, so children left to the base would
// outlive the image lists owned here. They are deleted first, from the last one back.
// SubDirectoriesLoaded is tested so that a tree that was never opened is not loaded just to be
// deleted.
TOxaDBRootDirectoryObject::~TOxaDBRootDirectoryObject() {
  // The children use the image lists to the end.
  markDestroying();
  while (SubDirectoriesLoaded() && SubDirectoryCount() > 0) delete SubDirectory(SubDirectoryCount() - 1);
}

bool TOxaDBRootDirectoryObject::LoadSubDirectories() {
  auto* sources = new TOxaDBSearchSystemDirectoryObject;
  // This node begins the data source branch: the directories below it find the controller by
  // climbing to here.
  sources->SetMetaController(m_controller);
  // SetCategory also sets the node's name, so the fixed name must be given after it.
  if (m_controller && m_controller->GetMetaData()) sources->SetCategory(m_controller->GetMetaData()->GetRootCategory());
  sources->SetName(QStringLiteral("Datakilder"));
  if (m_controller) {
    sources->SetLargeImages(m_controller->GetLargeTableImages());
    sources->SetSmallImages(m_controller->GetSmallTableImages());
  }
  sources->SetImageIndex(4);
  sources->SelectedImageIndex = 4;
  sources->SetOverlayIndex(1);
  // The category's own name is that of the model's root; the branch is called "Datakilder".
  sources->SetName(QStringLiteral("Datakilder"));
  sources->SetParent(this);

  // The selection branch gets both controller and session here, before it is attached. Catalogues
  // and lists below ask upwards for them and hold neither themselves.
  auto* selections = new TOxaDBSelectionRootDirectoryObject;
  selections->SetMetaController(m_controller);
  selections->SetSession(m_session);
  selections->SetImageIndex(5);
  selections->SelectedImageIndex = 5;
  selections->SetOverlayIndex(0);
  selections->SetParent(this);

  auto* tools = new TOxaDBToolsDirectoryObject;
  tools->MetaController = m_controller;
  tools->SetImageIndex(5);
  tools->SelectedImageIndex = 5;
  tools->SetParent(this);
  return true;
}

TOxaDirectoryObject* CreateExplorerRoot(TOXA_MetaController* controller, db::Session* listSession,
                                        const QString& title) {
  return new TOxaDBRootDirectoryObject(controller, listSession, title);
}

// ---- Searchable tables --------------------------------------------------------------------------------

TOxaDBSearchSystemDirectoryObject::TOxaDBSearchSystemDirectoryObject() {
  SetContentControllerClass([] { return std::make_shared<TOxaDBDirectoryContentController>(); });
  Operations.Add(OxaDirectoryOperationExplore, QStringLiteral("Åpne"))->Default = true;
}

TOXA_MetaController* TOxaDBSearchSystemDirectoryObject::GetMetaController() {
  // The top directory has its own controller; those made by LoadSubDirectories get none and ask
  // their parent.
  if (m_controller) return m_controller;
  auto* parent = dynamic_cast<TOxaDBSearchSystemDirectoryObject*>(Parent());
  return parent ? parent->GetMetaController() : nullptr;
}

void TOxaDBSearchSystemDirectoryObject::SetCategory(TOxaMetaData_TableCategory* category) {
  m_category = category;
  // Overwrites the name, so a name of the caller's own must be set afterwards.
  if (category) SetName(category->NAVN());
}

bool TOxaDBSearchSystemDirectoryObject::LoadSubDirectories() {
  // A branch without tables says at once that it has nothing to show, so the user does not open
  // empty levels.
  if (!m_category || !m_category->HasTables()) return false;
  TOXA_MetaController* controller = GetMetaController();
  bool added = false;
  for (int i = 0; i < m_category->SubCategoryCount(); ++i) {
    TOxaMetaData_TableCategory* sub = m_category->GetSubCategory(i);
    // Empty categories are passed over one by one for the same reason.
    if (!sub->HasTables()) continue;
    auto* directory = new TOxaDBSearchSystemDirectoryObject;
    directory->SetCategory(sub);
    if (controller) {
      directory->SetLargeImages(controller->GetLargeTableImages());
      directory->SetSmallImages(controller->GetSmallTableImages());
    }
    directory->SetImageIndex(0);
    directory->SelectedImageIndex = 1;
    directory->SetParent(this);
    added = true;
  }
  return added;
}

bool TOxaDBSearchSystemDirectoryObject::LoadContents() {
  if (!m_category) return false;
  bool added = false;
  for (int i = m_category->TableCount() - 1; i >= 0; --i) {
    TOxaMetaData_Table* table = m_category->GetTable(i);
    // The node keeps the table's id rather than a pointer, and looks the table up in the model
    // each time it is needed.
    auto* node = new TOxaDBSearchSystemDirectoryContentObject(table->TABELL_ID());
    node->SetName(table->DISPLAY_NAVN());
    node->SetImageIndex(table->ImageIndex());
    node->SetParent(this);
    added = true;
  }
  return added;
}

TOxaDBSearchSystemDirectoryContentObject::TOxaDBSearchSystemDirectoryContentObject(int tableID) : m_tableID(tableID) {
  // One value, the type: a table has no owner to show.
  GetValues() = QStringList{QStringLiteral("Datakilder")};
  Operations.Add(OxaDirectoryOperationOpen, QStringLiteral("Åpne"))->Default = true;
  Operations.Add(OxaDirectoryOperationOpenNew, QStringLiteral("Åpne ny"));
}

TOXA_MetaController* TOxaDBSearchSystemDirectoryContentObject::GetMetaController() {
  auto* parent = dynamic_cast<TOxaDBSearchSystemDirectoryObject*>(Parent());
  return parent ? parent->GetMetaController() : nullptr;
}

namespace {
std::shared_ptr<IOxaOperations> operationsOf(TOXA_MetaController* controller) {
  // Each link of the chain may be missing, and null then means that no operations exist. A
  // non-null result also proves that the controller and its model are there, which the callers
  // below build on.
  if (!controller || !controller->GetMetaData()) return nullptr;
  auto system = controller->GetMetaData()->GetOperationSystem();
  return system ? system->GetOperations() : nullptr;
}
}  // namespace

bool TOxaDBSearchSystemDirectoryContentObject::CanAcceptDrop(QObject* source, TShiftState) {
  auto* drag = TableObjectsDrag(source);
  if (!drag) return false;
  // Rows of this very table can be shown in its search form, so they are accepted without asking
  // about operations.
  if (CommonTableIdOf(drag) == m_tableID) return true;
  auto operations = operationsOf(GetMetaController());
  if (!operations) return false;
  TOxaMetaData_Table* table = GetMetaController()->GetMetaData()->FindTableByID(m_tableID);
  // Rows of another table are accepted when the model has an operation from that table to this
  // one.
  return operations->HasApplicableOperations(std::make_shared<TOxaTableObjectIterator_DragObjectWrapper>(drag),
                                             okRowToTable, table);
}

void TOxaDBSearchSystemDirectoryContentObject::BuildDropOperations(TOxaDirectoryOperations& operations,
                                                                   const TOxaDroppedObjects& dropped, TShiftState) {
  auto* drag = TableObjectsDrag(dropped.DragObject);
  if (!drag) return;
  operations.Add(OxaExplorerMenuBrowseTableObjects, QStringLiteral("Vis objekter i søkeskjema"));
  auto all = operationsOf(GetMetaController());
  OXA_ASSERT(all);
  TOxaMetaData_Table* table = GetMetaController()->GetMetaData()->FindTableByID(m_tableID);
  auto applicable = all->GetApplicableOperations(std::make_shared<TOxaTableObjectIterator_DragObjectWrapper>(drag),
                                                 nullptr, table, okRowToTable);
  for (int i = 0; applicable && i < applicable->Count(); ++i) {
    auto operation = applicable->GetItem(i);
    // The model's operation is carried through the menu as a number, its internal id, and
    // DropObjects looks it up again by that number.
    operations.Add(new TOxaNumberedOperation(OxaExplorerMetaDataOperationPrefix + operation->GetName(),
                                             operation->GetCaption(), operation->GetInternalID()));
  }
}

void TOxaDBSearchSystemDirectoryContentObject::DropObjects(QObject*, TOxaDirectoryOperation* operation,
                                                           const TOxaDroppedObjects& dropped) {
  auto* drag = TableObjectsDrag(dropped.DragObject);
  if (!drag || !operation) return;
  TOXA_MetaController* controller = GetMetaController();
  if (operation->Name == OxaExplorerMenuBrowseTableObjects) {
    if (CommonTableIdOf(drag) != m_tableID) return;
    TOxaMetaData_Table* table = controller->GetMetaData()->FindTableByID(m_tableID);
    // The arguments object is kept, because BrowseTable hands the opened window back through it.
    // GetBrowser can be null, and then there is nowhere to show the rows.
    auto args = std::make_shared<TOxaBrowseTableArguments>(table, nullptr);
    controller->BrowseTable(args);
    if (auto browser = args->GetBrowser()) browser->BrowseObjects(*drag->GetObjectIDs());
  } else if (operation->Name.left(29) == OxaExplorerMetaDataOperationPrefix) {
    auto all = operationsOf(controller);
    OXA_ASSERT(all);
    auto found = all->FindByInternalID(NumberOf(operation));
    // The menu was built from the same set of operations, so a number that is not found is an
    // internal error and not something the user did.
    if (!found)
      RaiseInternalError(QStringLiteral("Klarte ikke finne operasjon med intern-ID=") +
                             QString::number(NumberOf(operation)),
                         QStringLiteral("TOxaDBSearchSystemDirectoryContentObject.HandleOperationPopupMenuClick"));
    found->ConfirmAndExecute(std::make_shared<TOxaTableObjectIterator_DragObjectWrapper>(drag), nullptr, okRowToTable);
  }
}

// ---- Tools -------------------------------------------------------------------------------------------

TOxaDBToolsDirectoryObject::TOxaDBToolsDirectoryObject() {
  SetContentControllerClass([] { return std::make_shared<TOxaDBDirectoryContentController>(); });
  SetName(QStringLiteral("Verktøy"));
  // The tools branch can be opened and nothing else; it has no entries for deleting or properties.
  Operations.Add(OxaDirectoryOperationExplore, QStringLiteral("Åpne"))->Default = true;
}

// The numbers 8 to 10 are places in the table of fillExplorerImages. Each entry differs by its
// operation's name, which is what tells the explorer what to start.
bool TOxaDBToolsDirectoryObject::LoadContents() {
  (new TOxaDBToolsObject(QStringLiteral("Utforsker"), 8, OxaDirectoryOperationExplore))->SetParent(this);
  (new TOxaDBToolsObject(QStringLiteral("Endre passord"), 9, OxaExplorerSetDBPassword))->SetParent(this);
  (new TOxaDBToolsObject(QStringLiteral("SQL-vindu"), 10, OxaExplorerOpenSQLWindow))->SetParent(this);
  return true;
}

TOxaDBToolsObject::TOxaDBToolsObject(const QString& name, int image, const QString& operation) {
  SetName(name);
  SetImageIndex(image);
  GetValues() = QStringList{QString(), QString()};
  Operations.Add(operation, QStringLiteral("Åpne"))->Default = true;
}

// ---- Reports -------------------------------------------------------------------------------------------

std::shared_ptr<TOxaReportsImplementation>& ReportsImplementation() {
  // Returned by reference, so whoever provides reports can put an implementation in. Until that
  // happens it is null, and opening or running a report raises kNoReports.
  static std::shared_ptr<TOxaReportsImplementation> implementation;
  return implementation;
}

TOxaDBReportObject::TOxaDBReportObject() {
  SetImageIndex(8);
  Operations.Add(OxaDirectoryOperationOpen, QStringLiteral("Åpne"))->Default = true;
  Operations.Add(OxaDirectoryOperationSplitter, QStringLiteral("-"));
  Operations.Add(OxaDirectoryOperationProperties, QStringLiteral("Egenskaper"));
  Operations.Add(OxaDirectoryOperationSplitter, QStringLiteral("-"));
  Operations.Add(OxaDirectoryOperationDelete, QStringLiteral("Slett"));
}

TOXA_MetaController* TOxaDBReportObject::GetMetaController() {
  auto* catalogue = dynamic_cast<TOxaDBSelectionDirectoryObject*>(Parent());
  return catalogue ? catalogue->GetMetaController() : nullptr;
}

void TOxaDBReportObject::SetReportId(int id) {
  // The id is used in the update and delete statements of changeRow, so it must stay the one read
  // from the row.
  if (!m_loading) throw Exception(QStringLiteral("Kan ikke endre rapport-id"));
  m_id = id;
}

void TOxaDBReportObject::SetTableId(int tableID) {
  if (!m_loading) throw Exception(QStringLiteral("Kan ikke endre tabelltype"));
  m_tableID = tableID;
}

void TOxaDBReportObject::SetReportName(const QString& name) {
  if (m_loading) m_reportName = name.trimmed();
  else if (name != m_reportName) ShowMessage(kNotImplemented);
  // Runs in both cases: while loading it shows the trimmed name just read, and after a rename that
  // was not carried out it puts the stored name back on the screen.
  SetName(m_reportName);
}

void TOxaDBReportObject::SetFolderId(int folderID) {
  if (m_loading) {
    m_folderID = folderID;
    return;
  }
  if (folderID == m_folderID) return;
  // The row is changed first. If that throws, the field keeps the old folder, and DropObjects does
  // not go on to move the node.
  changeRow(QStringLiteral("update rapporter__rapport set folder_id = :folder_id where item_id = :item_id"), folderID,
            QStringLiteral("Kan ikke flytte rapport"));
  m_folderID = folderID;
}

void TOxaDBReportObject::changeRow(const QString& sql, int folderID, const QString& failure) {
  // The session comes from the catalogue the report lies in, so a report must be changed while it
  // is still attached to one.
  auto* catalogue = dynamic_cast<TOxaDBSelectionDirectoryObject*>(Parent());
  OXA_ASSERT(catalogue);
  // On the list session, where every change commits alone: a commit of the main session would
  // take along whatever else waits there.
  db::Session* session = catalogue->GetSession();
  try {
    db::Query q(session);
    q.setSql(sql);
    q.declareVariable(QStringLiteral("item_id"), db::DataType::Integer);
    q.setVariable(QStringLiteral("item_id"), m_id);
    // One method serves both statements. The delete has no place for a folder, so that variable is
    // declared only when the statement names it.
    if (sql.contains(QStringLiteral(":folder_id"))) {
      q.declareVariable(QStringLiteral("folder_id"), db::DataType::Integer);
      q.setVariable(QStringLiteral("folder_id"), folderID);
    }
    q.execute();
    // Exactly one row must be touched. If the report has been removed by someone else the count is
    // 0, and the exception leads through the rollback below to the caller with the given text.
    if (q.rowsProcessed() != 1) throw Exception(failure);
    session->commit();
  } catch (...) {
    if (session->transactionBlockOpen()) session->rollback();
    throw;
  }
}

void TOxaDBReportObject::ExecuteOperation(QObject*, TOxaDirectoryOperation* operation) {
  if (!operation) return;
  if (operation->Name == OxaDirectoryOperationOpen) OpenReport();
  else if (operation->Name == OxaDirectoryOperationProperties) ShowMessage(kNotImplemented);
}

void TOxaDBReportObject::OpenReport() {
  // A copy of the shared pointer, which keeps the implementation alive during the call.
  auto implementation = ReportsImplementation();
  if (!implementation) throw Exception(kNoReports);
  TOXA_MetaController* controller = GetMetaController();
  TOxaMetaData_Table* table = controller && controller->GetMetaData()
                                  ? controller->GetMetaData()->FindTableByID(m_tableID)
                                  : nullptr;
  implementation->OpenReport(m_reportName, m_folderID, controller, table);
}

bool TOxaDBReportObject::Delete() {
  // The folder id is passed because the method asks for one; this statement does not use it.
  changeRow(QStringLiteral("delete from rapporter__rapport where item_id = :item_id"), m_folderID,
            QStringLiteral("Kan ikke slette rapport"));
  return true;
}

bool TOxaDBReportObject::CanAcceptDrop(QObject* source, TShiftState) {
  // A report whose table the model does not know has the id -1 from ReadReportObjects and takes no
  // drops at all.
  if (m_tableID <= 0) return false;
  if (auto* drag = TableObjectsDrag(source)) return CommonTableIdOf(drag) == m_tableID;
  const auto nodes = DraggedExplorerNodes(source);
  // A report runs on one set of rows, so one list at a time is accepted.
  if (nodes.size() != 1) return false;
  auto* list = dynamic_cast<TOxaDBSelectionObject*>(nodes.front());
  if (!list || list->TableId() != m_tableID) return false;
  // A list shortcut is allowed because DropObjects follows it to its target; search-form and
  // catalogue shortcuts have no rows to report on.
  return !list->IsShortcut() || list->ShortcutType() == u"LISTE";
}

void TOxaDBReportObject::BuildDropOperations(TOxaDirectoryOperations& operations, const TOxaDroppedObjects& dropped,
                                             TShiftState) {
  if (!TableObjectsDrag(dropped.DragObject) && dropped.Nodes.empty()) return;
  operations.Add(OxaExplorerReportPrintPreview, QStringLiteral("Skriv til skjerm"));
  operations.Add(OxaExplorerReportPrint, QStringLiteral("Skriv ..."));
}

void TOxaDBReportObject::DropObjects(QObject*, TOxaDirectoryOperation*, const TOxaDroppedObjects& dropped) {
  auto implementation = ReportsImplementation();
  if (!implementation) throw Exception(kNoReports);
  TOXA_MetaController* controller = GetMetaController();
  TOxaMetaData_Table* table = controller && controller->GetMetaData()
                                  ? controller->GetMetaData()->FindTableByID(m_tableID)
                                  : nullptr;
  // The rows are handed over in one of two forms: dragged rows as ids joined by commas, such as
  // "17,42,99", or a list as the select statement that finds its ids.
  QString input;
  if (auto* drag = TableObjectsDrag(dropped.DragObject)) {
    input = drag->GetObjectIDs()->join(QLatin1Char(','));
  } else if (dropped.Nodes.size() == 1) {
    auto* list = dynamic_cast<TOxaDBSelectionObject*>(dropped.Nodes.front()->GetObject());
    if (list && list->TableId() == m_tableID) {
      if (!list->IsShortcut()) {
        input = GetListSelectSQL(list);
      } else if (list->ShortcutType() == u"LISTE") {
        auto* root = FindAncestorOfClass<TOxaDBSelectionRootDirectoryObject>();
        OXA_ASSERT_MSG(root, kNoRoot);
        // The shortcut itself has no rows, so the statement is built from the list it points at.
        // If that list is gone the input stays empty.
        if (TOxaDBSelectionObject* target = root->FindListObject(list->ShortcutListId()))
          input = GetListSelectSQL(target);
      }
    }
  }
  // Without input there is nothing to report on, and the report is not started.
  if (input.isEmpty()) return;
  implementation->RunReport(m_reportName, m_folderID, controller, input, table);
}

TOxaDBReportObject* ReadReportObjects(TOxaDBSelectionDirectoryObject* catalogue, const QString& sql) {
  db::Query q(catalogue->GetSession());
  q.setSql(sql);
  q.execute();
  TOXA_MetaController* controller = catalogue->GetMetaController();
  // Without a controller there is no model, and the reports are still read, each with an unknown
  // table.
  auto model = controller ? controller->GetMetaData() : nullptr;
  TOxaDBReportObject* first = nullptr;
  for (; !q.eof(); q.next()) {
    auto* report = new TOxaDBReportObject;
    report->SetParent(catalogue);
    report->SetLoading(true);
    report->SetReportId(intOf(q, "RAPPORT_ID"));
    report->SetFolderId(intOf(q, "KATALOG_ID"));
    report->SetReportName(textOf(q, "NAMN"));
    // The report row names its table by schema and table name, not by id, so the id is looked up
    // in the model here.
    TOxaMetaData_Table* table = model ? model->FindTableByName(textOf(q, "TABELL_NAVN"), textOf(q, "SKJEMA_NAVN"))
                                      : nullptr;
    // -1 marks a table the model does not know. The report is still listed and can be opened, but
    // CanAcceptDrop refuses rows for it.
    report->SetTableId(table ? table->TABELL_ID() : -1);
    report->SetLoading(false);
    if (!first) first = report;
  }
  return first;
}

}  // namespace oxa
