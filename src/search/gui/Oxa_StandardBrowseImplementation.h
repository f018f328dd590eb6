#pragma once
// The standard browse implementation: what the GUI controller asks when a table is to be browsed
// or a saved list shown. It decides which window opens: an ordinary table the search-and-browse
// window, a reference table the reference-table editor, a list of one table the search-and-browse
// window on that list.

#include "oxa_search_gui_export.h"
#include "OXA_MetaController.h"

#include <functional>

namespace oxa {

class TOXAStandardBrowseImplementation final : public IOxaStandardBrowseImplementation {
 public:
  void BrowseTable(TOXA_MetaController* controller, const std::shared_ptr<IOxaBrowseTableArguments>& args) override;
  void ShowList(TOXA_MetaController* controller, IOxaDBList* list) override;
};

// The reference-table editor registers how it opens; until one is registered, browsing a
// reference table is refused with a message.
using TReferenceTableBrowse =
    std::function<void(TOXA_MetaController* controller, const std::shared_ptr<IOxaBrowseTableArguments>& args)>;
OXA_SEARCH_GUI_EXPORT void SetReferenceTableBrowse(TReferenceTableBrowse browse);

// Start-up and shut-down of the module: registers the one instance as the system's standard
// browse implementation, and clears the registration.
OXA_SEARCH_GUI_EXPORT void InitOxa_StandardBrowseImplementation();
OXA_SEARCH_GUI_EXPORT void FinalizeOxa_StandardBrowseImplementation();

}  // namespace oxa
