#pragma once
// What the viewer tests share: the example application's model under a meta controller on the
// test database, database services over that session, and a host that docks one viewer frame the
// way the search window does and answers the viewer's browsing.

#include "Fra_ObjectViewer.h"
#include "OXA_DOABasis.h"
#include "OXA_DOAMetaController.h"
#include "db/Session.h"

#include <QtGui/QColor>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace oxa::test {

// The demo model (application 10: things and owners, unless another is given) on a session of the
// test's own (the superuser's, unless another is given).
struct ViewerDemo {
  ViewerDemo();
  ViewerDemo(std::unique_ptr<db::Session> ownSession, int applicationID);
  ~ViewerDemo();
  std::unique_ptr<db::Session> session;
  std::unique_ptr<TOXA_DOAMetaController> controller;
  std::shared_ptr<IOxaOracleDOADBServices> services;
  int thingsTableID = 0;  // eks.ting
};

class ViewerHost;

// Where screenshots of viewers go: build/test-artifacts (or $OXA_TEST_ARTIFACTS).
QString viewerArtifactsDir();

// A small picture of one colour with a white caption, as PNG bytes (96 x 64), for stamp pictures
// and media files of a test's own.
QByteArray captionedPng(const QColor& colour, const QString& caption);

// Answers the program's questions as the test planned them, in the discipline of Questions.h: a
// question (a dialog with a choice of buttons) must offer the next planned caption, which is
// pressed; one beyond the plan fails the test with its text and gets the answer that changes
// least, and a caption still planned when the answers go fails it too. A message (a dialog with
// one button) is acknowledged. What each dialog said is noted. A dialog the hook takes (it answers
// true) is left to the hook.
struct DialogAnswers {
  QStringList press;  // the captions still planned (set through plan)
  QStringList seen;
  std::function<bool(QDialog&)> hook;
  void install();
  // The answers to the next questions, in order; a caption of the plan before still unused fails.
  void plan(const QStringList& captions);
  // For a hook: a box whose next planned caption names one of its standard buttons ("&Yes", "&No",
  // "Cancel") gets that button, its text noted as it stands; false for any other dialog.
  bool pressStandard(QDialog& dialog);
  // Whether the dialogs seen are as many as the texts, each saying its text, in order.
  ::testing::AssertionResult said(const QStringList& texts) const;
  ~DialogAnswers();

 private:
  void answer(QDialog& dialog);
  void failUnused();
  bool m_installed = false;
  std::function<void(QDialog&)> m_before;
};

// The host's browser: steps through the host's keys and shows each in the viewer.
class ViewerHostBrowser : public IOXAObjectViewerBrowser {
 public:
  explicit ViewerHostBrowser(ViewerHost* host) : m_host(host) {}
  bool NextObject(bool skipSameId) override;
  bool PreviousObject(bool skipSameId) override;
  void BrowseObjects(const QStringList& keys) override;
  std::shared_ptr<IOxaDBServices> GetDBServices() override;

 private:
  ViewerHost* m_host;
};

// A window with a list page and an object page, which holds the viewer made from its class.
// Follows the host calling order: the frame is made through its class, gets the browser, is
// docked, shows the first key, is asked on page changes and when the window closes, and loses the
// browser when the window goes.
class ViewerHost : public QWidget {
 public:
  ViewerHost(const TOxaObjectViewerFrameClass& frameClass, TOXA_MetaController* controller, int tableID,
             std::shared_ptr<IOxaDBServices> services, QStringList keys);
  ~ViewerHost() override;

  TOxaObjectViewerFrame* viewer() const { return m_viewer; }
  QTabWidget* pages() const { return m_pages; }
  QListWidget* list() const { return m_list; }
  int row() const { return m_row; }
  // Moves to the row and shows its object; false (and the row kept) when the viewer refused.
  bool showRow(int row);
  std::shared_ptr<IOxaDBServices> services() const { return m_services; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void pageChanging(int index);

  TOxaObjectViewerFrame* m_viewer = nullptr;
  std::shared_ptr<ViewerHostBrowser> m_browser;
  std::shared_ptr<IOxaDBServices> m_services;
  QTabWidget* m_pages = nullptr;
  QListWidget* m_list = nullptr;
  QStringList m_keys;
  int m_row = -1;
  int m_page = 0;
};

}  // namespace oxa::test
