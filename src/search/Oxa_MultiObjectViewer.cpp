/*
 * Keeps one shared browser object that has nothing to browse: a call to move or browse shows a
 * message, and the moves answer false. MultiObjectViewerDummyBrowser gives null until
 * InitOxa_MultiObjectViewer has run, and again after FinalizeOxa_MultiObjectViewer.
 */
#include "Oxa_MultiObjectViewer.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

namespace oxa {

namespace {

std::shared_ptr<IOXAObjectViewerBrowser> g_dummyBrowser;

void showNoBrowser() {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                  QStringLiteral("Ingen \"Browser\" definert"), QMessageBox::Ok, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  ExecModalDialog(box);
}

}  // namespace

bool TOxaMultiObjectViewerDummyBrowser::NextObject(bool) {
  showNoBrowser();
  return false;
}

bool TOxaMultiObjectViewerDummyBrowser::PreviousObject(bool) {
  showNoBrowser();
  return false;
}

void TOxaMultiObjectViewerDummyBrowser::BrowseObjects(const QStringList&) { showNoBrowser(); }

std::shared_ptr<IOxaDBServices> TOxaMultiObjectViewerDummyBrowser::GetDBServices() { return nullptr; }

void InitOxa_MultiObjectViewer() { g_dummyBrowser = std::make_shared<TOxaMultiObjectViewerDummyBrowser>(); }

// Drops only this file's reference; a caller still holding the shared pointer keeps the object
// alive.
void FinalizeOxa_MultiObjectViewer() { g_dummyBrowser.reset(); }

std::shared_ptr<IOXAObjectViewerBrowser> MultiObjectViewerDummyBrowser() { return g_dummyBrowser; }

}  // namespace oxa
