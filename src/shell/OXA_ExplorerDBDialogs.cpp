// The properties dialogs of a list object and of a catalogue of the explorer.
#include "OXA_ExplorerDB_Imp.h"

#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData.h"
#include "OXA_MetaData_Imp.h"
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

const QString kUserGroups = QStringLiteral(
    "select t1.gruppe_id, gruppe from lister__grupper t1, lister__brukar_gruppe t2 where t1.gruppe_id = t2.gruppe_id "
    "and usr = sys_context('userenv', 'session_user') order by gruppe");

struct PropertiesDialog {
  QDialog dialog{QApplication::activeWindow()};
  QFormLayout* form = new QFormLayout(&dialog);
  db::Session* session;

  explicit PropertiesDialog(db::Session* s) : session(s) {
    dialog.setWindowTitle(QStringLiteral("Egenskaper"));
    dialog.resize(400, 350);
  }
  QLineEdit* edit(const QString& caption, const QString& text, bool enabled, bool readOnly = false) {
    auto* e = new QLineEdit(text);
    e->setObjectName(caption);
    e->setEnabled(enabled);
    e->setReadOnly(readOnly);
    form->addRow(caption, e);
    return e;
  }
  QComboBox* combo(const QString& caption, const QString& sql, const QVariant& current, bool enabled, bool emptyFirst = false) {
    auto* box = new QComboBox;
    box->setObjectName(caption);
    if (emptyFirst) box->addItem(QString(), QString());
    db::Query q(session);
    q.setSql(sql);
    q.execute();
    for (; !q.eof(); q.next()) box->addItem(q.fieldCount() > 1 ? q.fieldAsString(1) : q.fieldAsString(0), q.field(0));
    box->setCurrentIndex(std::max(0, box->findData(current)));
    box->setEnabled(enabled);
    form->addRow(caption, box);
    return box;
  }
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

bool isOwner(db::Session* session, const QString& owner) {
  return session->logonUsername().toUpper() == owner.toUpper();
}

}  // namespace

void ShowListProperties(TOxaDBSelectionObject* list) {
  OXA_ASSERT(list);
  db::Session* session = list->GetSession();
  OXA_ASSERT(session);
  PropertiesDialog d(session);
  const bool writeable = list->IsWriteable();
  const bool owner = isOwner(session, list->Owner());
  QLineEdit* name = d.edit(QStringLiteral("Navn"), list->ListName(), writeable);
  TOXA_MetaController* controller = list->GetMetaController();
  auto model = controller ? controller->GetMetaData() : nullptr;
  if (list->IsShortcut()) {
    auto* root = list->FindAncestorOfClass<TOxaDBSelectionRootDirectoryObject>();
    OXA_ASSERT_MSG(root, QStringLiteral("Kan ikke finne rotkatalog"));
    QString target;
    if (list->ShortcutType() == u"KATALOG") {
      if (auto* catalogue = root->FindCatalogue(list->ShortcutCatalogueId())) target = catalogue->GetPath();
    } else if (list->ShortcutType() == u"LISTE") {
      if (auto* other = root->FindListObject(list->ShortcutListId())) target = other->GetPath();
    } else {
      TOxaMetaData_Table* table = list->ShortcutType() == u"SOKJESKJEMA" && model ? model->FindTableByID(list->TableId()) : nullptr;
      target = Format(QStringLiteral("Søkeskjema for %s"),
                      {list->ShortcutType() == u"SOKJESKJEMA" ? (table ? table->DISPLAY_NAVN() : QString())
                                                               : QStringLiteral("Ukjent snarvegtype")});
    }
    d.edit(QStringLiteral("Snarveg til"), target, true, true);
  } else {
    QString type = QStringLiteral("Flere objekttyper");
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
    kind->setCurrentIndex(kind->findData(int(list->Kind())));
    kind->setEnabled(writeable);
    d.form->addRow(QStringLiteral("Listetype"), kind);
  }
  QComboBox* owners = d.combo(QStringLiteral("Eier"), QStringLiteral("select usr, namn from lister__brukarar order by namn"),
                              list->Owner(), owner);
  QComboBox* groups = d.combo(QStringLiteral("Gruppe"), kUserGroups, list->GroupId(), owner);
  QComboBox* modes = d.combo(QStringLiteral("Modus"), QStringLiteral("select modus_id, modus from lister__modus order by modus_id"),
                             list->Mode(), owner);
  if (!d.run()) return;
  // Each setter commits its own change on the list session.
  list->SetListName(name->text());
  if (owners->currentIndex() >= 0) list->SetOwner(owners->currentData().toString());
  if (groups->currentIndex() >= 0) list->SetGroupId(groups->currentData().toInt());
  if (modes->currentIndex() >= 0) list->SetMode(modes->currentData().toInt());
}

void ShowCatalogueProperties(TOxaDBSelectionDirectoryObject* catalogue) {
  OXA_ASSERT(catalogue);
  db::Session* session = catalogue->GetSession();
  PropertiesDialog d(session);
  const bool owner = isOwner(session, catalogue->Owner());
  QLineEdit* name = d.edit(QStringLiteral("Navn"), catalogue->Name(), catalogue->IsWriteable());
  QComboBox* owners = d.combo(QStringLiteral("Eier"), QStringLiteral("select usr, namn from lister__brukarar order by namn"),
                              catalogue->Owner(), owner);
  QComboBox* groups = d.combo(QStringLiteral("Gruppe"), kUserGroups, catalogue->GroupId(), owner);
  QComboBox* modes = d.combo(QStringLiteral("Modus"), QStringLiteral("select modus_id, modus from lister__modus order by modus_id"),
                             catalogue->Mode(), owner);
  QComboBox* types = d.combo(QStringLiteral("Type"), QStringLiteral("select katalogtype from lister__katalogtyper order by katalogtype"),
                             catalogue->CatalogueType(), owner, true);
  if (!d.run()) return;
  catalogue->SetCatalogueName(name->text());
  if (owners->currentIndex() >= 0) catalogue->SetOwner(owners->currentData().toString());
  if (groups->currentIndex() >= 0) catalogue->SetGroupId(groups->currentData().toInt());
  if (modes->currentIndex() >= 0) catalogue->SetMode(modes->currentData().toInt());
  catalogue->SetCatalogueType(types->currentData().toString());
}

}  // namespace oxa
