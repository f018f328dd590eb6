/*
 * Reads, changes and deletes saved lists, and gives the ids of the objects they hold. The text of
 * a list decides its kind, and from the kind follows the statement for its objects.
 * TOxaListsPackage turns calls into calls of lister__pakke and leaves the commit to its callers;
 * TOxaDBList keeps the fields of one list, writes changes through that package, commits, and
 * mirrors itself in a tree item. The iterator runs a list's statement and walks the ids, and the
 * catalogue record at the end does the reading and renaming for one catalogue. They work on a
 * session given from outside, so a commit or full rollback also takes in whatever else is pending
 * on it.
 */
#include "OXA_DBList_Imp.h"

#include "L1PackageCall.h"
#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_GraphicSymbols.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData.h"
#include "OXA_MetaDataModel.h"
#include "OXA_QuerySystem.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>

// Lets a QVariant hold the shared pointer, which is how a tree item keeps its list alive
// (SetListItem) and gives it back (ListOfItem).
Q_DECLARE_METATYPE(oxa::IOxaDBListInternalPtr)

namespace oxa {

// ---- Kinds and statements ---------------------------------------------------------------------------

quint8 OxaListKindOfQuery(const QString& queryText) {
  // Tests the text before trimming, so a text of blanks alone counts as SQL and not as static.
  if (queryText.isEmpty()) return lkStatic;
  // Seven is the length of "<QUERY>". The text "  <query><a/>" is trimmed, cut to "<query>",
  // raised to upper case and found to be a stored query.
  return queryText.trimmed().left(7).toUpper() == QLatin1String("<QUERY>") ? lkQuery : lkSQL;
}

// The id is an int, so joining it to the text can add nothing but digits and a sign.
QString OxaStaticListSQL(int listID) {
  return QStringLiteral("select objekt_id from lister__listedata where liste_id = ") + QString::number(listID);
}

QString OxaListObjectIDsSQL(TOXA_MetaController* controller, int listID, int tableID, const QString& queryText) {
  switch (OxaListKindOfQuery(queryText)) {
    case lkStatic: return OxaStaticListSQL(listID);
    // Given as written; whoever runs it wraps it first, as the iterator does with
    // OxaAsSingleSelect.
    case lkSQL: return queryText;
    default:
      // Demanded in this branch alone: static and SQL lists work without a controller or a model.
      OXA_ASSERT(controller);
      OXA_ASSERT(controller->GetMetaData());
      return BuildSQLFromQueryXML(controller->GetMetaData(), tableID, queryText);
  }
}

// With the alias oxa_liste, "select id from t; " loses its blank and its semicolon and becomes
// "select * from (", the text on a line of its own, and ") oxa_liste". One semicolon is dropped at
// most, and only from the end.
QString OxaAsSingleSelect(const QString& sql, const QString& alias) {
  QString body = sql.trimmed();
  if (body.endsWith(QLatin1Char(';'))) body.chop(1);
  // The line break before the parenthesis keeps a closing comment line from swallowing it.
  return QStringLiteral("select * from (\n") + body + QStringLiteral("\n) ") + alias;
}

// ---- The package -------------------------------------------------------------------------------------

namespace {

// Null but still typed as an integer, so the argument keeps its type in the call.
QVariant nullInt() { return QVariant(QMetaType(QMetaType::Int)); }
// Zero and below mean no value: 0 becomes null, 3 stays 3.
QVariant intOrNull(int value) { return value > 0 ? QVariant(value) : nullInt(); }

}  // namespace

namespace {
const QString kListsPackage = QStringLiteral("lister__pakke");

// The arguments carry no names, so the order of the values must be the order of the routine's
// parameters.
void callPackage(TPackageCall& call, const QVariantList& values) {
  for (const QVariant& v : values) call.arg(v);
  call.execute();
}

QVariant callFunction(db::Session* session, const QString& name, const QVariantList& values) {
  TPackageCall call(session, kListsPackage, name);
  // The result type is left open because the callers convert the value themselves; it has to be
  // declared before the call is executed.
  call.returns(db::DataType::Unknown);
  callPackage(call, values);
  return call.result();
}
}  // namespace

// For procedures without a result. Nothing is committed here, so a caller can gather several calls
// in one transaction, as ShowProperties does.
void TOxaListsPackage::Call(const QString& name, const QVariantList& values) {
  TPackageCall call(Session, kListsPackage, name);
  callPackage(call, values);
}

// A result that cannot be read as a boolean counts as false, so a missing answer to a question
// about writing means no.
bool TOxaListsPackage::CallBoolean(const QString& name, const QVariantList& values) {
  return callFunction(Session, name, values).toBool();
}

QString TOxaListsPackage::CallString(const QString& name, const QVariantList& values) {
  return callFunction(Session, name, values).toString();
}

// A result that is no number gives 0.
int TOxaListsPackage::CallInteger(const QString& name, const QVariantList& values) {
  return callFunction(Session, name, values).toInt();
}

// The leading null holds the place of the procedure's output parameter, whose value comes back as
// the column P_LISTE_ID of the row the call answers. The caller commits.
int TOxaListsPackage::NewList(int directoryID, int tableID) {
  OXA_ASSERT(Session);
  db::Query q(Session);
  // Without a table the argument is left out altogether rather than sent as 0, which leaves the
  // parameter to the procedure's own default.
  if (tableID >= 1) {
    q.setSql(QStringLiteral("call lister__pakke.liste_ny(null, :katalog_id::integer, :tabell_id::integer)"));
    q.declareVariable(QStringLiteral("tabell_id"), db::DataType::Integer);
    q.setVariable(QStringLiteral("tabell_id"), tableID);
  } else {
    q.setSql(QStringLiteral("call lister__pakke.liste_ny(null, :katalog_id::integer)"));
  }
  q.declareVariable(QStringLiteral("katalog_id"), db::DataType::Integer);
  q.setVariable(QStringLiteral("katalog_id"), directoryID);
  q.execute();
  return int(q.fieldAsInteger(QStringLiteral("P_LISTE_ID")));
}

int TOxaListsPackage::NewListFull(int directoryID, const QVariant& tableID, const QVariant& name, const QVariant& owner,
                                  const QVariant& shortcutType, const QVariant& shortcutList,
                                  const QVariant& shortcutDirectory) {
  OXA_ASSERT(Session);
  db::Query q(Session);
  // The arguments go by position, so the four typed nulls in the middle must stay to keep the
  // later ones in their places. The casts give a type even to values that are null.
  q.setSql(QStringLiteral(
      "call lister__pakke.liste_ny(null, :katalog_id::integer, :tabell_id::integer, :namn::text, :usr::text, "
      "null::integer, null::integer, null::text, null::text, :snarvegtype::text, :til_liste::integer, "
      ":til_katalog::integer)"));
  const std::pair<const char*, QVariant> values[] = {{"katalog_id", directoryID},
                                                     {"tabell_id", tableID},
                                                     {"namn", name},
                                                     {"usr", owner},
                                                     {"snarvegtype", shortcutType},
                                                     {"til_liste", shortcutList},
                                                     {"til_katalog", shortcutDirectory}};
  for (const auto& [bind, value] : values) {
    const QString n = QString::fromLatin1(bind);
    // Binds named here are declared as text and the others as integers; a new text argument has to
    // be added to this test as well as to the table above.
    const bool text = n == u"namn" || n == u"usr" || n == u"snarvegtype";
    q.declareVariable(n, text ? db::DataType::Text : db::DataType::Integer);
    q.setVariable(n, value);
  }
  q.execute();
  return int(q.fieldAsInteger(QStringLiteral("P_LISTE_ID")));
}

int TOxaListsPackage::NewDirectory(const QString& name, int parentID) {
  OXA_ASSERT(Session);
  db::Query q(Session);
  // As in NewList, the null is the output parameter, read back as P_KATALOG_ID, and the commit is
  // the caller's.
  q.setSql(QStringLiteral("call lister__pakke.katalog_ny(null, :namn::text, :forelder_id::integer)"));
  q.declareVariable(QStringLiteral("namn"), db::DataType::Text);
  q.setVariable(QStringLiteral("namn"), name);
  q.declareVariable(QStringLiteral("forelder_id"), db::DataType::Integer);
  q.setVariable(QStringLiteral("forelder_id"), parentID);
  q.execute();
  return int(q.fieldAsInteger(QStringLiteral("P_KATALOG_ID")));
}

// Checks each id before any statement is sent, so one bad id stops the whole call with nothing
// changed. Answers the ids the procedure reports as added, which need not be all that were given.
QStringList TOxaListsPackage::InsertObjects(int listID, int tableID, const QStringList& ids) {
  OXA_ASSERT(Session);
  QVariantList array;
  for (const QString& id : ids) {
    bool ok = false;
    // Blanks around the number are accepted, so " 7 " gives 7. Letters, an empty text and numbers
    // beyond the int range, such as 3000000000, fail.
    const int value = id.trimmed().toInt(&ok);
    if (!ok) throw Exception(QStringLiteral("Ugyldig objekt-id: ") + id);
    array << value;
  }
  db::Query q(Session);
  q.setSql(
      QStringLiteral("call lister__pakke.liste_sett_inn(:liste_id::integer, :tabell_id::integer, :p_addids, null)"));
  q.declareVariable(QStringLiteral("liste_id"), db::DataType::Integer);
  q.setVariable(QStringLiteral("liste_id"), listID);
  q.declareVariable(QStringLiteral("tabell_id"), db::DataType::Integer);
  q.setVariable(QStringLiteral("tabell_id"), tableID);
  q.declareVariable(QStringLiteral("p_addids"), db::DataType::IntegerArray);
  q.setVariable(QStringLiteral("p_addids"), array);
  q.execute();
  QStringList added;
  // No row or a null array means that nothing was added and gives an empty list.
  if (!q.eof() && !q.fieldIsNull(0))
    for (const QVariant& v : q.field(0).toList()) added << QString::number(v.toLongLong());
  return added;
}

// Removes all the objects or none, without harming work already pending on the session. If the
// third of the ids 4, 5 and 6 fails, 4 and 5 are put back too, and the failure goes on to the
// caller.
void TOxaListsPackage::RemoveObjects(int listID, int tableID, const QStringList& ids) {
  OXA_ASSERT(Session);
  static const QString kSavepoint = QStringLiteral("oxa_ta_ut");
  // Asked before the savepoint is set: a savepoint exists only inside a transaction block, so
  // afterwards the answer would tell nothing about earlier work.
  const bool pending = Session->transactionBlockOpen();
  Session->savepoint(kSavepoint);
  try {
    db::Query q(Session);
    q.setSql(
        QStringLiteral("call lister__pakke.liste_ta_ut(:p_listId::integer, :p_tableId::integer, :p_objectId::text)"));
    q.declareVariable(QStringLiteral("p_listId"), db::DataType::Integer);
    q.declareVariable(QStringLiteral("p_tableId"), db::DataType::Integer);
    q.declareVariable(QStringLiteral("p_objectId"), db::DataType::Text);
    q.setVariable(QStringLiteral("p_listId"), listID);
    q.setVariable(QStringLiteral("p_tableId"), tableID);
    // One statement is declared once and run again for each id, with only that variable changed.
    for (const QString& id : ids) {
      q.setVariable(QStringLiteral("p_objectId"), id);
      q.execute();
    }
  } catch (...) {
    // A transaction the failure ended took the savepoint with it, and the failure says so; should
    // going back fail, the caller must hear that instead, for then nothing pending was kept.
    if (Session->transactionBlockOpen()) {
      // With earlier work pending, only what came after the savepoint is undone. Otherwise the
      // transaction began here and is ended completely.
      if (pending) {
        Session->rollbackToSavepoint(kSavepoint);
        Session->releaseSavepoint(kSavepoint);
      } else {
        Session->rollback();
      }
    }
    throw;
  }
  // The removals stay pending; the caller's commit makes them final.
  Session->releaseSavepoint(kSavepoint);
}

// ---- The saved list -----------------------------------------------------------------------------------

TOxaDBList::TOxaDBList(db::Session* session, TOXA_MetaController* controller)
    : m_session(session), m_controller(controller), m_package(session) {
  // Nothing is read here: the object stays blank until Load, CreateNew or the setters fill it.
  OXA_ASSERT(controller);
  OXA_ASSERT(session);
}

TOxaDBList::~TOxaDBList() = default;

// The setters call this before they change their field. If the database refuses, the exception
// leaves the field at its old value, so setting the same value again is tried again instead of
// being taken as unchanged.
void TOxaDBList::write(const QString& procedure, const QVariant& value) {
  if (m_loading) return;
  m_package.Call(procedure, {m_id, value});
  m_session->commit();
}

// The iterator shares ownership of the list, which requires that the list itself lives in a shared
// pointer, as CreateDBList makes it. The statement runs as the iterator is made.
std::shared_ptr<IOxaTableObjectIterator> TOxaDBList::GetIterator() {
  return std::make_shared<TOxaDBListObjectIterator>(shared_from_this(), m_session, m_controller->GetMetaData());
}

QString TOxaDBList::GetObjectIDsSQLQuery() { return OxaListObjectIDsSQL(m_controller, m_id, m_tableID, m_query); }

// The kind of the list follows from this text, so a new text can also change how its objects are
// found.
void TOxaDBList::SetQueryText(const QString& text) {
  if (text == m_query) return;
  write(QStringLiteral("liste_sporring"), text);
  m_query = text;
}

void TOxaDBList::SetName(const QString& name) {
  if (name == m_name) return;
  write(QStringLiteral("liste_namn"), name);
  m_name = name;
  RefreshListItem();
}

// Unlike the other field setters this one writes nothing to the database, whether loading or not;
// it changes the field and what the item shows.
void TOxaDBList::SetTableId(int tableID) {
  m_tableID = tableID;
  RefreshListItem();
}

void TOxaDBList::SetComment(const QString& comment) {
  if (comment == m_comment) return;
  write(QStringLiteral("liste_kommentar"), comment);
  m_comment = comment;
  RefreshListItem();
}

// The owner is not among the texts of the item, so nothing has to be refreshed.
void TOxaDBList::SetOwner(const QString& owner) {
  if (owner == m_owner) return;
  write(QStringLiteral("liste_eigar"), owner);
  m_owner = owner;
}

void TOxaDBList::SetGroupId(int groupID) {
  if (groupID == m_groupID) return;
  // A group of 0 or less is written as null, while the field keeps the number given.
  write(QStringLiteral("liste_gruppe"), intOrNull(groupID));
  m_groupID = groupID;
}

void TOxaDBList::SetMode(int mode) {
  if (mode == m_mode) return;
  write(QStringLiteral("liste_modus"), mode);
  m_mode = mode;
}

// Null only forgets the node: nothing is written and m_directoryID keeps its value. With a node,
// the catalogue id comes from the item's data, so the node must be a catalogue item.
void TOxaDBList::SetParentNode(QTreeWidgetItem* node) {
  if (node == m_parentNode) return;
  if (node) {
    // Written first: a move the database refuses leaves the list where it was.
    const int catalogueID = node->data(0, OxaCatalogueItemRole).toInt();
    write(QStringLiteral("liste_katalog"), catalogueID);
    m_directoryID = catalogueID;
  }
  m_parentNode = node;
}

// Both pointers have to change together; otherwise the calls would go to one session and the
// commits to another.
void TOxaDBList::SetSession(db::Session* session) {
  m_session = session;
  m_package.Session = session;
}

// Moves the list from one item to another. Emptying the old item's data drops the reference it
// held, so the caller must hold one of its own during the call, as ClearListView does, or the list
// could be destroyed halfway.
void TOxaDBList::SetListItem(QTreeWidgetItem* item) {
  if (item == m_item) return;
  if (m_item) m_item->setData(0, Qt::UserRole, QVariant());
  m_item = item;
  if (m_item) m_item->setData(0, Qt::UserRole, QVariant::fromValue<IOxaDBListInternalPtr>(shared_from_this()));
  RefreshListItem();
}

IOxaDBListInternalPtr ListOfItem(QTreeWidgetItem* item) {
  if (!item) return nullptr;
  // Empty data, as in a catalogue item, converts to a null pointer.
  return item->data(0, Qt::UserRole).value<IOxaDBListInternalPtr>();
}

// Three cases decide the type column: no table gives "Multiliste", a table id the model lacks
// gives "(ukjend)", and a known table gives its display name and its own image. The first two use
// image 7. An index outside the image list leaves the icon as it was.
void TOxaDBList::RefreshListItem() {
  if (!m_item) return;
  m_item->setText(0, m_name);
  int image = 7;
  QString type = QStringLiteral("Multiliste");
  if (m_tableID > 0) {
    type = QStringLiteral("(ukjend)");
    if (TOxaMetaData_Table* table = m_controller->GetMetaData()->FindTableByID(m_tableID)) {
      type = table->DISPLAY_NAVN();
      image = table->ImageIndex();
    }
  }
  m_item->setText(1, type);
  m_item->setText(2, m_comment);
  m_item->setData(0, Qt::UserRole + 1, image);
  if (TOxaImageListImages* images = m_controller->GetSmallTableImages();
      images && image >= 0 && image < images->Count())
    m_item->setIcon(0, images->Icon(image));
}

void TOxaDBList::DeleteWithConfirmation() {
  QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                  Format(QStringLiteral("Slett lista '%s'?"), {m_name}), QMessageBox::Ok | QMessageBox::Cancel);
  if (ExecModalDialog(box) != QMessageBox::Ok) return;
  // Deleted in the database and committed before the item is touched, so a refused deletion leaves
  // the list visible.
  m_package.Call(QStringLiteral("liste_slett"), {m_id});
  m_session->commit();
  // The member is cleared first, so it does not point at an item that no longer exists.
  QTreeWidgetItem* item = m_item;
  m_item = nullptr;
  auto keep = shared_from_this();  // the item's reference goes with it
  delete item;
}

// Sets the fields directly and not through the setters, so nothing is written back and the loading
// flag is not needed. The item keeps its texts; Refresh is the call that updates both.
void TOxaDBList::Load(int listID) {
  db::Query q(m_session);
  q.setSql(QStringLiteral("select namn, katalog_id, usr, gruppe_id, modus, tabell_id, sporring, kommentar "
                          "from lister__liste where liste_id = :liste_id"));
  q.declareVariable(QStringLiteral("liste_id"), db::DataType::Integer);
  q.setVariable(QStringLiteral("liste_id"), listID);
  q.execute();
  // Thrown before any field is changed, so a failed lookup leaves the object as it was. 02000 is
  // the SQL standard's state for no data.
  if (q.eof()) throw db::DbError(QStringLiteral("Fann ikkje lista med id %1").arg(listID), QStringLiteral("02000"));
  m_id = listID;
  m_name = q.fieldAsString(QStringLiteral("NAMN"));
  m_directoryID = int(q.fieldAsInteger(QStringLiteral("KATALOG_ID")));
  m_owner = q.fieldAsString(QStringLiteral("USR"));
  m_groupID = int(q.fieldAsInteger(QStringLiteral("GRUPPE_ID")));
  m_mode = int(q.fieldAsInteger(QStringLiteral("MODUS")));
  m_tableID = int(q.fieldAsInteger(QStringLiteral("TABELL_ID")));
  m_query = q.fieldAsString(QStringLiteral("SPORRING"));
  m_comment = q.fieldAsString(QStringLiteral("KOMMENTAR"));
  m_writeable = m_package.CallBoolean(QStringLiteral("liste_skrivbar"), {listID});
}

void TOxaDBList::Refresh() {
  Load(m_id);
  RefreshListItem();
}

void TOxaDBList::CreateNew(int directoryID, int tableID) {
  const int id = m_package.NewList(directoryID, tableID);
  // Committed before it is read back, so the new list remains even if reading it fails.
  m_session->commit();
  Load(id);
}

// A database failure is shown to the user and ends the call with addedIDs untouched. On success
// the ids are appended to what the caller's list already holds. A null addedIDs means the caller
// does not need them.
void TOxaDBList::AddObjects(int tableID, const QStringList& objectIDs, QStringList* addedIDs) {
  QStringList added;
  try {
    added = m_package.InsertObjects(m_id, tableID, objectIDs);
    m_session->commit();
  } catch (const db::DbError& e) {
    // Undoes everything pending on the session, not the insertion alone.
    m_session->rollback();
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), e.message(), QMessageBox::Ok);
    ExecModalDialog(box);
    return;
  }
  if (addedIDs) *addedIDs << added;
}

// The package call has already undone its own part when it throws, so there is no rollback here,
// and work pending from before stays pending.
void TOxaDBList::RemoveObjects(int tableID, const QStringList& objectIDs) {
  try {
    m_package.RemoveObjects(m_id, tableID, objectIDs);
    m_session->commit();
  } catch (const db::DbError& e) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), e.message(), QMessageBox::Ok);
    ExecModalDialog(box);
  }
}

// The user edits copies in the widgets. After OK the changed values are sent straight to the
// package and not through the setters, because each setter commits by itself; this way all changes
// succeed together or none does.
void TOxaDBList::ShowProperties() {
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(QStringLiteral("Eigenskapar"));
  dialog.resize(400, 350);
  auto* form = new QFormLayout(&dialog);
  auto* name = new QLineEdit(m_name);
  name->setObjectName(QStringLiteral("Namn"));
  name->setEnabled(m_writeable);
  form->addRow(QStringLiteral("Namn"), name);
  auto* type = new QLineEdit(QString::number(m_tableID));
  type->setReadOnly(true);
  type->setEnabled(false);
  form->addRow(QStringLiteral("Type"), type);
  // The letter case of the user name does not matter. Only the owner may change group and mode,
  // while name, query and comment follow m_writeable.
  const bool owner = m_session->logonUsername().toUpper() == m_owner.toUpper();
  // Expects statements whose first column is the key and whose second is the text to show. A
  // current value that is not among the rows gives index -1, so the box stands empty, and the
  // index checks after OK then keep the old value.
  auto fill = [&](const QString& sql, const QString& caption, const QVariant& current, bool enabled) {
    auto* box = new QComboBox;
    box->setObjectName(caption);
    db::Query q(m_session);
    q.setSql(sql);
    q.execute();
    for (; !q.eof(); q.next()) box->addItem(q.fieldAsString(1), q.field(0));
    box->setCurrentIndex(box->findData(current));
    box->setEnabled(enabled);
    form->addRow(caption, box);
    return box;
  };
  QComboBox* owners = fill(QStringLiteral("select usr, namn from lister__brukarar order by namn"),
                           QStringLiteral("Eigar"), m_owner, false);
  // Offers just the groups the logged-on user belongs to, so a list in another group shows an
  // empty box.
  QComboBox* groups =
      fill(QStringLiteral(
               "select t1.gruppe_id, gruppe from lister__grupper t1, lister__brukar_gruppe t2 "
               "where t1.gruppe_id = t2.gruppe_id and usr = sys_context('userenv', 'session_user') order by gruppe"),
           QStringLiteral("Gruppe"), m_groupID, owner);
  QComboBox* modes = fill(QStringLiteral("select modus_id, modus from lister__modus order by modus_id"),
                          QStringLiteral("Modus"), m_mode, owner);
  // The order must match TOxaDBListKind, since the position is compared with the list's kind: 0
  // static, 1 SQL, 2 stored query. The buttons only show the kind, as it follows from the text.
  const QString kinds[] = {QStringLiteral("Plukkliste"), QStringLiteral("Brukardefinert"),
                           QStringLiteral("Søkjeliste")};
  auto* kindRow = new QWidget;
  auto* kindLayout = new QHBoxLayout(kindRow);
  for (int k = 0; k < 3; ++k) {
    auto* radio = new QRadioButton(kinds[k]);
    radio->setChecked(k == GetListKind());
    radio->setEnabled(false);
    kindLayout->addWidget(radio);
  }
  form->addRow(QStringLiteral("Listetype"), kindRow);
  auto* query = new QPlainTextEdit(m_query);
  query->setObjectName(QStringLiteral("Spørring"));
  query->setEnabled(m_writeable);
  form->addRow(QStringLiteral("Spørring"), query);
  auto* comment = new QPlainTextEdit(m_comment);
  comment->setObjectName(QStringLiteral("Merknad"));
  comment->setEnabled(m_writeable);
  form->addRow(QStringLiteral("Merknad"), comment);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QStringLiteral("&Avbryt"), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (ExecModalDialog(dialog) != QDialog::Accepted) return;

  // A box without a selection gives an empty text or 0 here. The checks below must therefore come
  // before the use of these values, or a list would be moved to group 0.
  const QString newOwner = owners->currentData().toString();
  const int newGroup = groups->currentData().toInt();
  const int newMode = modes->currentData().toInt();
  try {
    // Each value is compared with its field, so parts the user left alone cause no call.
    if (name->text() != m_name) m_package.Call(QStringLiteral("liste_namn"), {m_id, name->text()});
    if (query->toPlainText() != m_query) m_package.Call(QStringLiteral("liste_sporring"), {m_id, query->toPlainText()});
    if (comment->toPlainText() != m_comment)
      m_package.Call(QStringLiteral("liste_kommentar"), {m_id, comment->toPlainText()});
    if (!newOwner.isEmpty() && newOwner != m_owner) m_package.Call(QStringLiteral("liste_eigar"), {m_id, newOwner});
    if (groups->currentIndex() >= 0 && newGroup != m_groupID)
      m_package.Call(QStringLiteral("liste_gruppe"), {m_id, newGroup});
    if (modes->currentIndex() >= 0 && newMode != m_mode) m_package.Call(QStringLiteral("liste_modus"), {m_id, newMode});
    m_session->commit();
  } catch (...) {
    // The fields have not been touched yet, so object and database still agree when the exception
    // reaches the caller.
    m_session->rollback();
    throw;
  }
  // Taken over only after the commit, under the same conditions as the writing above.
  m_name = name->text();
  m_query = query->toPlainText();
  m_comment = comment->toPlainText();
  if (!newOwner.isEmpty()) m_owner = newOwner;
  if (groups->currentIndex() >= 0) m_groupID = newGroup;
  if (modes->currentIndex() >= 0) m_mode = newMode;
  RefreshListItem();
}

// Must be made as a shared pointer, because SetListItem, GetIterator and DeleteWithConfirmation
// call shared_from_this.
IOxaDBListInternalPtr CreateDBList(db::Session* session, TOXA_MetaController* controller) {
  return std::make_shared<TOxaDBList>(session, controller);
}

// Never answers null: an id without a row makes Load throw.
IOxaDBListInternalPtr LoadDBList(db::Session* session, TOXA_MetaController* controller, int listID) {
  auto list = CreateDBList(session, controller);
  list->Load(listID);
  return list;
}

// ---- Iterator -----------------------------------------------------------------------------------------

TOxaDBListObjectIterator::TOxaDBListObjectIterator(std::shared_ptr<IOxaDBList> list, db::Session* session,
                                                   std::shared_ptr<IOXAMetaData> model)
    : m_list(std::move(list)), m_session(session), m_model(std::move(model)) {
  OXA_ASSERT(m_list);
  OXA_ASSERT(m_session);
  // The iterator stands on the first object as soon as it is made, without a call of First.
  run();
}

// Reads all rows at once into two lists that run in step: entry n of m_tableIDs is the table of
// entry n of m_ids. In a static list each row brings its own table; for the other kinds each
// object gets the table of the list.
void TOxaDBListObjectIterator::run() {
  m_ids.clear();
  m_tableIDs.clear();
  m_row = 0;
  db::Query q(m_session);
  if (m_list->GetListKind() == lkStatic) {
    q.setSql(QStringLiteral("select liste_id, tabell_id, objekt_id from lister__listedata where liste_id = ") +
             QString::number(m_list->GetListID()));
    q.execute();
    for (; !q.eof(); q.next()) {
      m_ids << q.fieldAsString(QStringLiteral("OBJEKT_ID"));
      m_tableIDs << int(q.fieldAsInteger(QStringLiteral("TABELL_ID")));
    }
    return;
  }
  // The list's own SQL: one statement, and unable to write.
  q.setSql(OxaAsSingleSelect(m_list->GetObjectIDsSQLQuery(), QStringLiteral("oxa_liste")));
  q.setStatementReadOnly(true);
  q.execute();
  for (; !q.eof(); q.next()) {
    // Taken by position, since the first column of a list's own SELECT may have any name.
    m_ids << q.fieldAsString(0);
    m_tableIDs << m_list->GetTableID();
  }
}

// Throws at the end instead of answering null, because null already means that there is no model
// or that the model lacks the table.
TOxaMetaData_Table* TOxaDBListObjectIterator::CurrentTable() {
  if (Eof()) throw Exception(QStringLiteral("Iterator EOF"));
  return m_model ? m_model->FindTableByID(m_tableIDs.at(m_row)) : nullptr;
}

// Null for a list without a table, whose objects may be of different tables; CurrentTable then
// tells it for each one.
TOxaMetaData_Table* TOxaDBListObjectIterator::CommonTable() {
  return m_model && m_list->GetTableID() > 0 ? m_model->FindTableByID(m_list->GetTableID()) : nullptr;
}

QString TOxaDBListObjectIterator::CurrentObjectID() {
  if (Eof()) throw Exception(QStringLiteral("Iterator EOF"));
  return m_ids.at(m_row);
}

// Runs the statement again, so changes made since the last reading are seen, and a failure of the
// database can surface here too.
bool TOxaDBListObjectIterator::First() {
  run();
  return !Eof();
}

bool TOxaDBListObjectIterator::Next() {
  // At the end the position stays put, so further calls just answer false again: with two objects
  // it goes from 0 to 1 to 2 and no further.
  if (!Eof()) ++m_row;
  return !Eof();
}

// ---- Catalogue record -------------------------------------------------------------------------------

TOxaDBDirectory::TOxaDBDirectory(db::Session* session, int directoryID) : DirId(directoryID), Session(session) {
  OXA_ASSERT(session);
  // The record is filled completely while it is made; a missing catalogue throws, so no
  // half-filled record comes out.
  db::Query q(session);
  q.setSql(QStringLiteral("select namn, forelder_id, usr, gruppe_id, modus, ekspandert from lister__katalog "
                          "where katalog_id = :katalog_id"));
  q.declareVariable(QStringLiteral("katalog_id"), db::DataType::Integer);
  q.setVariable(QStringLiteral("katalog_id"), directoryID);
  q.execute();
  if (q.eof())
    throw db::DbError(QStringLiteral("Katalogen %1 finst ikkje").arg(directoryID), QStringLiteral("02000"), 1403);
  Name = q.fieldAsString(QStringLiteral("NAMN"));
  ParentId = int(q.fieldAsInteger(QStringLiteral("FORELDER_ID")));
  Owner = q.fieldAsString(QStringLiteral("USR"));
  GroupId = int(q.fieldAsInteger(QStringLiteral("GRUPPE_ID")));
  ProtMode = int(q.fieldAsInteger(QStringLiteral("MODUS")));
  // Only an exact "Y" counts as expanded; any other value means collapsed.
  Expanded = q.fieldAsString(QStringLiteral("EKSPANDERT")) == u"Y";
  Writeable = TOxaListsPackage(session).CallBoolean(QStringLiteral("katalog_skrivbar"), {directoryID});
}

// Written and committed before the field changes, so a refused name leaves the old one in the
// record. There is no comparison with the old name: the same name is written again.
void TOxaDBDirectory::SetName(const QString& name) {
  TOxaListsPackage(Session).Call(QStringLiteral("katalog_namn"), {DirId, name});
  Session->commit();
  Name = name;
}

}  // namespace oxa
