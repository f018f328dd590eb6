/*
 * Answers requests to move between objects with one fixed message, through a single shared
 * instance that the Init call creates and the Finalize call lets go of.
 */
#include "Oxa_MultiObjectViewer.h"

#include "L1basis.h"

namespace oxa {

namespace {

const QString kNoBrowser = QStringLiteral("Ingen \"Browser\" definert");

std::shared_ptr<IOXAObjectViewerBrowser> g_dummyBrowser;

}  // namespace

bool TOxaMultiObjectViewerDummyBrowser::NextObject(bool) {
  ShowMessage(kNoBrowser);
  return false;
}

bool TOxaMultiObjectViewerDummyBrowser::PreviousObject(bool) {
  ShowMessage(kNoBrowser);
  return false;
}

void TOxaMultiObjectViewerDummyBrowser::BrowseObjects(const QStringList&) { ShowMessage(kNoBrowser); }

std::shared_ptr<IOxaDBServices> TOxaMultiObjectViewerDummyBrowser::GetDBServices() { return nullptr; }

// A second call puts a new browser in place; references handed out before it go on pointing to the
// old one.
void InitOxa_MultiObjectViewer() { g_dummyBrowser = std::make_shared<TOxaMultiObjectViewerDummyBrowser>(); }

void FinalizeOxa_MultiObjectViewer() { g_dummyBrowser.reset(); }

std::shared_ptr<IOXAObjectViewerBrowser> MultiObjectViewerDummyBrowser() { return g_dummyBrowser; }

}  // namespace oxa
