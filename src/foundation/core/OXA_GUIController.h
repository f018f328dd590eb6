#pragma once
// The standard GUI controller: browse requests go to an assigned handler, else to the standard
// browse implementation; viewers come from the shell's factory.

#include "oxa_foundation_core_export.h"
#include "OXA_MetaController.h"

namespace oxa {

using TBrowseTableEvent = std::function<void(const std::shared_ptr<IOxaBrowseTableArguments>& args)>;
using TCreateViewerEvent =
    std::function<void(TOxaMetaData_Table* table, TObjectViewerState state, IOXAObjectViewer*& viewer)>;

class OXA_FOUNDATION_CORE_EXPORT TOXAStandardGUIController : public TOXAGUIController {
  Q_OBJECT
 public:
  explicit TOXAStandardGUIController(QObject* owner = nullptr) : TOXAGUIController(owner) {}
  TBrowseTableEvent OnBrowseTable;
  TCreateViewerEvent OnCreateViewer;

  void BrowseTable(const std::shared_ptr<IOxaBrowseTableArguments>& args) override;
  void ShowList(IOxaDBList* list) override;
  IOXAObjectViewer* CreateViewer(TOxaMetaData_Table* table, TObjectViewerState state) override;
};

}  // namespace oxa
