#pragma once
// The editors of search layouts and reference tables, opened as the program opens them: through
// the meta controller of the whole demo application, with the dialogs answered by the test.

#include "DbTestSupport.h"
#include "QuerySystemTestSupport.h"

#include "F_NyObjektRedigering.h"
#include "F_ReferanseTabellRedigering.h"
#include "F_SearchTreeLayoutEditor.h"
#include "L1basis.h"
#include "OXA_DOABasis.h"
#include "OXA_DOAMetaController.h"
#include "OXA_DOAMetaController_Layouts.h"
#include "OXA_GUIController.h"
#include "OXA_MetaData_QueryForm.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "Oxa_Actions.h"
#include "Oxa_StandardBrowseImplementation.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"
#include "widgets/DataNavigator.h"
#include "widgets/PropertyGrid.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <deque>

namespace oxa::test {

class EditorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demoModel();  // starts the modules
    startQuerySystem(true);
    if (!PackageMetaDataPakke()) InitOXA_Package_MetaData_Pakke();
    InitOxa_StandardBrowseImplementation();
    InitOXA_DOAMetaControllerLayouts();
    InitOxa_Actions();
    InitF_SearchTreeLayoutEditor();
    InitF_ReferanseTabellRedigering();
    session = newSession();
    controller = std::make_unique<TOXA_DOAMetaController>();
    controller->ApplicationID = -1;
    controller->Session = session.get();
    controller->GenericOperationsPackage = new TOxaOraclePackage(controller.get());
    gui = new TOXAStandardGUIController(controller.get());
    gui->MetaController = controller.get();
    controller->GUIController = gui;
    controller->SetActive(true);
    SetDialogResponder([this](QDialog& d) { answer(d); });
  }

  void TearDown() override {
    // Deleting a window may take other top-level widgets along: each is looked at once it is known
    // to be alive.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
    for (const QPointer<QWidget>& w : windows)
      if (w && (qobject_cast<TfrmReferanseTabellRedigering*>(w) || qobject_cast<TfrmSearchTreeLayoutEditor*>(w) ||
                qobject_cast<TfrmObjektRedigering*>(w)))
        delete w.data();
    SetDialogResponder({});
    FinalizeF_ReferanseTabellRedigering();
    FinalizeF_SearchTreeLayoutEditor();
    FinalizeOxa_StandardBrowseImplementation();
  }

  // Dialogs are answered in turn by the queued answers; a message box without one is recorded
  // and closed with its first button, an input dialog without one is cancelled.
  void answer(QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) messages << box->text();
    if (!answers.empty()) {
      auto next = std::move(answers.front());
      answers.pop_front();
      next(d);
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(&d)) {
      if (!box->buttons().isEmpty()) box->buttons().first()->click();
      return;
    }
    d.reject();
  }
  // Answers the next dialog with a message-box button.
  void pressNext(QMessageBox::StandardButton which) {
    answers.push_back([which](QDialog& d) {
      auto* box = qobject_cast<QMessageBox*>(&d);
      ASSERT_NE(box, nullptr) << "a message box was expected";
      box->button(which)->click();
    });
  }
  // Types the text into the next input dialog and confirms it.
  void typeNext(const QString& text, QString* caption = nullptr, QString* prompt = nullptr) {
    answers.push_back([=](QDialog& d) {
      auto* input = qobject_cast<QInputDialog*>(&d);
      ASSERT_NE(input, nullptr) << "an input dialog was expected";
      if (caption) *caption = input->windowTitle();
      if (prompt) *prompt = input->labelText();
      input->setTextValue(text);
      input->accept();
    });
  }

  TOxaMetaData_Table* table(const char* name, const char* schema) {
    return controller->GetMetaData()->FindTableByName(QString::fromLatin1(name), QString::fromLatin1(schema));
  }

  template <typename T>
  static T* topLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* found = qobject_cast<T*>(w); found && found->isVisible()) return found;
    return nullptr;
  }

  template <typename T>
  static T* part(QObject* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no part named " << name;
    return found;
  }

  static void click(QObject* window, const char* name) {
    if (auto* button = part<QAbstractButton>(window, name)) button->click();
  }
  static void trigger(QObject* window, const char* name) {
    if (auto* action = part<QAction>(window, name)) action->trigger();
  }

  static void screenshot(QWidget* w, const QString& file) {
    const QImage shot = w->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir(artifactDir()).filePath(file)));
  }

  // A statement's first column on a session of its own (what other users see).
  static QStringList committed(const QString& sql) {
    auto other = newSession();
    return firstColumn(*other, sql);
  }

  std::unique_ptr<db::Session> session;
  std::unique_ptr<TOXA_DOAMetaController> controller;
  TOXAStandardGUIController* gui = nullptr;
  std::deque<std::function<void(QDialog&)>> answers;
  QStringList messages;
};

}  // namespace oxa::test
