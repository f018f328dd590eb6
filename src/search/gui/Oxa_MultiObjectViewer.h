#pragma once
// The browser a viewer gets when nothing can browse for it: every request to move through
// objects only tells the user that there is no browser.

#include "oxa_search_gui_export.h"
#include "OXA_Basis.h"

#include <memory>

namespace oxa {

class OXA_SEARCH_GUI_EXPORT TOxaMultiObjectViewerDummyBrowser final : public IOXAObjectViewerBrowser {
 public:
  // Each shows the message "Ingen "Browser" definert" and answers false.
  bool NextObject(bool skipSameId) override;
  bool PreviousObject(bool skipSameId) override;
  // Shows the same message and browses nothing.
  void BrowseObjects(const QStringList& keys) override;
  // Always null: no database connection stands behind it.
  std::shared_ptr<IOxaDBServices> GetDBServices() override;
};

// Creates the module's one do-nothing browser.
OXA_SEARCH_GUI_EXPORT void InitOxa_MultiObjectViewer();
// Lets go of it; holders of a reference keep theirs.
OXA_SEARCH_GUI_EXPORT void FinalizeOxa_MultiObjectViewer();

// The module's browser; null outside InitOxa_MultiObjectViewer..FinalizeOxa_MultiObjectViewer.
OXA_SEARCH_GUI_EXPORT std::shared_ptr<IOXAObjectViewerBrowser> MultiObjectViewerDummyBrowser();

}  // namespace oxa
