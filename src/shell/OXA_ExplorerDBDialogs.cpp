// The properties dialogs of a list object and of a catalogue of the explorer.
#include "OXA_ExplorerDB_Imp.h"

#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_DBList_Imp.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData.h"
#include "OXA_MetaDataModel.h"
#include "db/Query.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace oxa {

namespace {

// Column 0, the group id, becomes the combo entry's data and column 1 the text shown. The server
// itself supplies the session's user name, so the query needs no parameter and gives only the
// groups that user belongs to.
const QString kUserGroups = QStringLiteral(
    "select t1.gruppe_id, gruppe from lister__grupper t1, lister__brukar_gruppe t2 where t1.gruppe_id = t2.gruppe_id "
    "and usr = sys_context('userenv', 'session_user') order by gruppe");

// One modal form, built from the top down: each call of edit or combo adds a row, and run adds the
// buttons last. The dialog must stay declared before the form, since members are initialised in
// that order and the form takes the dialog as its parent. The dialog owns the row widgets, so the
// pointers handed out stay valid after run returns, until this struct goes out of scope.
struct PropertiesDialog {
  QDialog dialog{QApplication::activeWindow()};
  QFormLayout* form = new QFormLayout(&dialog);
  db::Session* session;

  explicit PropertiesDialog(db::Session* s) : session(s) {
    dialog.setWindowTitle(QStringLiteral("Egenskaper"));
    dialog.resize(400, 350);
  }
  // The caption doubles as the object name, by which the field can be found. A disabled field is
  // also passed over by Changes::text, whereas a read-only one that is enabled still lets the user
  // select and copy its text.
  QLineEdit* edit(const QString& caption, const QString& text, bool enabled, bool readOnly = false) {
    auto* e = new QLineEdit(text);
    e->setObjectName(caption);
    e->setEnabled(enabled);
    e->setReadOnly(readOnly);
    form->addRow(caption, e);
    return e;
  }
  // Fills the box from a query run at once on the session. The first column is the entry's data
  // and the second its text; a query with a single column, such as the one for catalogue types,
  // uses it for both. With emptyFirst the top entry carries an empty string, which lets the user
  // choose no value.
  QComboBox* combo(const QString& caption, const QString& sql, const QVariant& current, bool enabled,
                   bool emptyFirst = false) {
    auto* box = new QComboBox;
    box->setObjectName(caption);
    if (emptyFirst) box->addItem(QString(), QString());
    db::Query q(session);
    q.setSql(sql);
    q.execute();
    for (; !q.eof(); q.next()) box->addItem(q.fieldCount() > 1 ? q.fieldAsString(1) : q.fieldAsString(0), q.field(0));
    // Without the current value among the entries (no group, or a group the user is not in) no
    // entry is chosen: OK must not write one the user never picked.
    box->setCurrentIndex(box->findData(current));
    box->setEnabled(enabled);
    form->addRow(caption, box);
    return box;
  }
  // Blocks until the dialog is closed and answers true only for Ok; Avbryt or closing the window
  // gives false. Call it once, after the last row is added, because it appends the button row.
  bool run() {
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    return ExecModalDialog(dialog) == QDialog::Accepted;
  }
};

// Ignores case, so a logon as "kari" matches the owner "KARI". The answer only decides which
// fields are enabled; the right to write is settled by the server's package.
bool isOwner(db::Session* session, const QString& owner) {
  return session->logonUsername().toUpper() == owner.toUpper();
}

// The changes the user made in a properties dialog, as calls of lister__pakke on the object's id.
struct Changes {
  // Procedure name and new value, in the order they are sent to the server and later applied to
  // the object.
  QList<QPair<QString, QVariant>> calls;

  // The comparison is exact: a change of case or an added space counts as a new name.
  void text(const QString& procedure, QLineEdit* edit, const QString& before) {
    if (edit->isEnabled() && edit->text() != before) calls.append({procedure, edit->text()});
  }
  // A combo only the owner may use; one without a chosen entry, or at its old value, writes nothing.
  template <class T>
  void choice(const QString& procedure, QComboBox* box, const T& before) {
    if (!box->isEnabled() || box->currentIndex() < 0) return;
    const QVariant value = box->currentData();
    // Compared in the type of the old value, not as raw variants, so a key the query delivers as
    // 5.0 equals an old integer 5 and writes nothing.
    if (value.value<T>() == before) return;
    calls.append({procedure, value});
  }
  // Written together, in one transaction on the list session: a change the server refuses leaves
  // none of the others saved.
  void write(db::Session* session, int id) const {
    // Each call gets the object's id first, then the value. If the second of three calls is
    // refused, the first is rolled back and the third is never sent.
    TOxaListsPackage package(session);
    try {
      for (const auto& [procedure, value] : calls) package.Call(procedure, {id, value});
      session->commit();
    } catch (...) {
      session->rollback();
      // Passed on so that the caller leaves before it updates the object, which then keeps its old
      // values just as the database does.
      throw;
    }
  }
};

// The object takes the saved values as it takes them when it is read, without writing them again.
template <class T>
struct Loading {
  T* object;
  // The flag is cleared by the destructor, so it is also reset when a setter throws. It is set to
  // false rather than to its earlier value, so two of these must not be nested on one object.
  explicit Loading(T* o) : object(o) { object->SetLoading(true); }
  ~Loading() { object->SetLoading(false); }
  // A copy would clear the flag when it was destroyed, while the first one still needs it.
  Loading(const Loading&) = delete;
  Loading& operator=(const Loading&) = delete;
};

}  // namespace

// Shows the list's or shortcut's values, gathers what differs after Ok, writes that to the
// database and only then changes the object in memory. Cancelling, or pressing Ok with nothing
// changed, leaves both untouched.
void ShowListProperties(TOxaDBSelectionObject* list) {
  OXA_ASSERT(list);
  db::Session* session = list->GetSession();
  OXA_ASSERT(session);
  PropertiesDialog d(session);
  // Two separate rights: write access opens the name, while owner, group and mode are open to the
  // owner alone.
  const bool writeable = list->IsWriteable();
  const bool owner = isOwner(session, list->Owner());
  QLineEdit* name = d.edit(QStringLiteral("Navn"), list->ListName(), writeable);
  TOXA_MetaController* controller = list->GetMetaController();
  auto model = controller ? controller->GetMetaData() : nullptr;
  if (list->IsShortcut()) {
    // The target's path is looked up from the root above this node; a catalogue or list not found
    // there leaves the field empty.
    auto* root = list->FindAncestorOfClass<TOxaDBSelectionRootDirectoryObject>();
    OXA_ASSERT_MSG(root, QStringLiteral("Kan ikke finne rotkatalog"));
    QString target;
    if (list->ShortcutType() == u"KATALOG") {
      if (auto* catalogue = root->FindCatalogue(list->ShortcutCatalogueId())) target = catalogue->GetPath();
    } else if (list->ShortcutType() == u"LISTE") {
      if (auto* other = root->FindListObject(list->ShortcutListId())) target = other->GetPath();
    } else {
      TOxaMetaData_Table* table = list->ShortcutType() == u"SOKJESKJEMA" && model
                                      ? model->FindTableByID(list->TableId())
                                      : nullptr;
      target = Format(QStringLiteral("Søkeskjema for %s"),
                      {list->ShortcutType() == u"SOKJESKJEMA" ? (table ? table->DISPLAY_NAVN() : QString())
                                                              : QStringLiteral("Ukjent snarvegtype")});
    }
    d.edit(QStringLiteral("Snarveg til"), target, true, true);
  } else {
    QString type = QStringLiteral("Flere objekttyper");
    // A table id of 0 or below keeps the text for several object types. A positive id that the
    // model does not know, or a missing model, gives "Ukjent tabelltype".
    if (list->TableId() > 0) {
      TOxaMetaData_Table* table = model ? model->FindTableByID(list->TableId()) : nullptr;
      type = table ? table->DISPLAY_NAVN() : QStringLiteral("Ukjent tabelltype");
    }
    d.edit(QStringLiteral("Objekttype"), type, true, true);
    auto* kind = new QComboBox;
    kind->setObjectName(QStringLiteral("Listetype"));
    kind->addItem(QStringLiteral("Plukkliste"), 0);
    kind->addItem(QStringLiteral("Søkeliste"), 2);
    kind->addItem(QStringLiteral("Brukerdefinert liste"), 1);
    // The entry data are the values of Kind(), not row numbers: kind 2 stands in row 1, so the row
    // has to be found through the data.
    kind->setCurrentIndex(kind->findData(int(list->Kind())));
    kind->setEnabled(writeable);
    d.form->addRow(QStringLiteral("Listetype"), kind);
  }
  QComboBox* owners = d.combo(QStringLiteral("Eier"),
                              QStringLiteral("select usr, namn from lister__brukarar order by namn"), list->Owner(),
                              owner);
  QComboBox* groups = d.combo(QStringLiteral("Gruppe"), kUserGroups, list->GroupId(), owner);
  QComboBox* modes = d.combo(QStringLiteral("Modus"),
                             QStringLiteral("select modus_id, modus from lister__modus order by modus_id"),
                             list->Mode(), owner);
  if (!d.run()) return;
  Changes changes;
  changes.text(QStringLiteral("liste_namn"), name, list->ListName());
  changes.choice(QStringLiteral("liste_gruppe"), groups, list->GroupId());
  changes.choice(QStringLiteral("liste_modus"), modes, list->Mode());
  // The owner last: the changes before it are made with the owner's right to make them.
  changes.choice(QStringLiteral("liste_eigar"), owners, list->Owner());
  if (changes.calls.isEmpty()) return;
  changes.write(session, list->ListId());
  // Reached only after the commit, and in force until the function returns, so it covers all the
  // setters below.
  Loading<TOxaDBSelectionObject> loading(list);
  for (const auto& [procedure, value] : changes.calls) {
    if (procedure == u"liste_namn") list->SetListName(value.toString());
    else if (procedure == u"liste_gruppe") list->SetGroupId(value.toInt());
    else if (procedure == u"liste_modus") list->SetMode(value.toInt());
    else if (procedure == u"liste_eigar") list->SetOwner(value.toString());
  }
}

// Works as ShowListProperties does, with the catalogue's own procedures and a catalogue type that
// may be left empty.
void ShowCatalogueProperties(TOxaDBSelectionDirectoryObject* catalogue) {
  OXA_ASSERT(catalogue);
  db::Session* session = catalogue->GetSession();
  PropertiesDialog d(session);
  const bool owner = isOwner(session, catalogue->Owner());
  QLineEdit* name = d.edit(QStringLiteral("Navn"), catalogue->Name(), catalogue->IsWriteable());
  QComboBox* owners = d.combo(QStringLiteral("Eier"),
                              QStringLiteral("select usr, namn from lister__brukarar order by namn"),
                              catalogue->Owner(), owner);
  QComboBox* groups = d.combo(QStringLiteral("Gruppe"), kUserGroups, catalogue->GroupId(), owner);
  QComboBox* modes = d.combo(QStringLiteral("Modus"),
                             QStringLiteral("select modus_id, modus from lister__modus order by modus_id"),
                             catalogue->Mode(), owner);
  QComboBox* types = d.combo(QStringLiteral("Type"),
                             QStringLiteral("select katalogtype from lister__katalogtyper order by katalogtype"),
                             catalogue->CatalogueType(), owner, true);
  if (!d.run()) return;
  Changes changes;
  changes.text(QStringLiteral("katalog_namn"), name, catalogue->Name());
  changes.choice(QStringLiteral("katalog_gruppe"), groups, catalogue->GroupId());
  changes.choice(QStringLiteral("katalog_modus"), modes, catalogue->Mode());
  // No type is stored as null.
  if (types->isEnabled() && types->currentIndex() >= 0 &&
      types->currentData().toString() != catalogue->CatalogueType()) {
    // Handled apart from choice, which would send the empty entry as an empty string. Going from a
    // type to the empty entry appends a null string here, and the loop below turns it back into an
    // empty text for the object.
    const QString type = types->currentData().toString();
    changes.calls.append(
        {QStringLiteral("katalog_type"), type.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(type)});
  }
  // Last here too, so that the earlier calls run while the user still owns the catalogue.
  changes.choice(QStringLiteral("katalog_eigar"), owners, catalogue->Owner());
  if (changes.calls.isEmpty()) return;
  changes.write(session, catalogue->CatalogueId());
  Loading<TOxaDBSelectionDirectoryObject> loading(catalogue);
  for (const auto& [procedure, value] : changes.calls) {
    if (procedure == u"katalog_namn") catalogue->SetCatalogueName(value.toString());
    else if (procedure == u"katalog_gruppe") catalogue->SetGroupId(value.toInt());
    else if (procedure == u"katalog_modus") catalogue->SetMode(value.toInt());
    else if (procedure == u"katalog_type") catalogue->SetCatalogueType(value.toString());
    else if (procedure == u"katalog_eigar") catalogue->SetOwner(value.toString());
  }
}

}  // namespace oxa
