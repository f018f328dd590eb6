/*
 * Opens browse windows on tables, stores layouts for them and reads back what was committed. SetUp
 * looks up the owners' table and installs a responder that reads typedName and confirmAnswer at
 * the moment a dialog appears, so a test sets these before it triggers the action. Texts from the
 * dialogs gather in messages until a test clears them. Layout names begin with prefix, which is
 * how TearDown finds the rows to delete.
 */
#pragma once
// The browse window's layout tests: the owners' and things' windows, a dialog responder that
// types a name and answers questions, and the test's own stored layouts removed afterwards.
#include "BrowseWindowFixture.h"

#include "OXA_MetaData_Layouts.h"
#include "db/Query.h"

#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTreeWidget>

namespace oxa::test {

class BrowseWindowLayoutsTest : public BrowseWindowTest {
 protected:
  void SetUp() override {
    BrowseWindowTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before controller is used.
    if (HasFatalFailure()) return;
    eier = controller->GetMetaData()->FindTableByName(QStringLiteral("EIER"), QStringLiteral("EKS"));
    ASSERT_NE(eier, nullptr);
    SetDialogResponder([this](QDialog& d) {
      if (auto* input = qobject_cast<QInputDialog*>(&d)) {
        messages << input->windowTitle() + QLatin1Char('|') + input->labelText();
        input->setTextValue(typedName);
        // Null, not empty, means cancel: an untouched typedName rejects the dialog, while an empty
        // but non-null string accepts it.
        d.setResult(typedName.isNull() ? QDialog::Rejected : QDialog::Accepted);
        return;
      }
      if (auto* box = qobject_cast<QMessageBox*>(&d)) {
        messages << box->text();
        // Only a box that offers Yes is a question and gets confirmAnswer; a plain message is
        // closed with Ok.
        d.setResult((box->standardButtons() & QMessageBox::Yes) ? confirmAnswer : QMessageBox::Ok);
        return;
      }
      if (auto* label = d.findChild<QLabel*>(QStringLiteral("Message"))) messages << label->text();
      d.setResult(QDialog::Accepted);
    });
  }
  void TearDown() override {
    BrowseWindowTest::TearDown();
    // arg replaces only %1, and the percent signs left behind match any ending after the prefix.
    oxa::test::adminExec(
        QStringLiteral("delete from oxa_metadata.skjema__felt_oppsett where navn like '%1%%'").arg(prefix));
  }

  TfrmObjektRedigering* openOn(TOxaMetaData_Table* table) {
    controller->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(table, nullptr));
    return TfrmObjektRedigering::OpenWindows().isEmpty() ? nullptr : TfrmObjektRedigering::OpenWindows().last();
  }
  // A stored layout of the owners (or of the table) made behind the window's back; answers its id.
  int storeLayout(const QString& name, const QString& sorting, const QString& content, bool showAll = false,
                  TOxaMetaData_Table* table = nullptr) {
    auto manager = controller->GetFieldLayoutManager();
    auto info = std::make_shared<TOxaMetaData_FieldLayoutInfo>();
    info->SetName(prefix + name);
    info->SetTableID((table ? table : eier)->TABELL_ID());
    info->SetSorting(sorting);
    info->SetContent(content);
    info->SetShowAll(showAll);
    manager->SaveLayoutInfo(info);
    return info->GetID();
  }
  static void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    // A failed ASSERT leaves only this function, so the calling test goes on with the old choice.
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
  }
  static QTreeWidgetItem* columnRow(TfrmObjektRedigering* w, const QString& caption) {
    const auto found = w->findChild<QTreeWidget*>(QStringLiteral("treelistColumns"))
                           ->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
  }
  static QVariant committedValue(const QString& sql) {
    // A session of its own sees only what others have committed; with no row the answer is an
    // invalid QVariant, which toInt reads as 0.
    auto other = oxa::test::newSession();
    db::Query q(other.get());
    q.setSql(sql);
    q.execute();
    return q.eof() ? QVariant() : q.field(0);
  }
  int defaultLayoutOfOwners() {
    return committedValue(
               QStringLiteral("select default_felt_oppsett_id from oxa_metadata.skjema__tabell where tabell_id = %1")
                   .arg(eier->TABELL_ID()))
        .toInt();
  }

  TOxaMetaData_Table* eier = nullptr;
  QString prefix = oxa::test::uniqueName(QStringLiteral("oppsett"));
  QString typedName;
  int confirmAnswer = QMessageBox::Yes;
};

}  // namespace oxa::test
