/*
 * Forwards the interface's calls to a controller set from outside. The forwarding methods fetch it
 * through Guarded() at the moment of the call, so a controller swapped or destroyed in between is
 * noticed at the next one.
 */
#pragma once
// The adapter that offers a meta controller as IOXAMetaControllerEx. It neither owns nor keeps the
// controller alive.

#include "oxa_foundation_core_export.h"
#include "OXA_InterfacedMetaController.h"

namespace oxa {

class OXA_FOUNDATION_CORE_EXPORT TOXAInterfacedMetaController final : public IOXAMetaControllerEx {
 public:
  bool GetActive() override { return Guarded()->GetActive(); }
  void SetActive(bool value) override { Guarded()->SetActive(value); }
  TOXAGUIController* GetGUIController() override { return Guarded()->GUIController; }
  // Sets only the meta controller's side of the link; the GUI controller's own MetaController
  // pointer is not touched here.
  void SetGUIController(TOXAGUIController* controller) override { Guarded()->GUIController = controller; }
  TOxaImageListImages* GetImageList() override;
  TOxaImageListImages* GetSmallTableImages() override { return Guarded()->GetSmallTableImages(); }
  TOxaImageListImages* GetLargeTableImages() override { return Guarded()->GetLargeTableImages(); }
  void BrowseTable(const std::shared_ptr<IOxaBrowseTableArguments>& args) override { Guarded()->BrowseTable(args); }
  void BrowseTableByName(const QString& tableName, const QString& schemaName) override {
    Guarded()->BrowseTableByName(tableName, schemaName);
  }
  void BrowseObject(TOxaMetaData_Table* table, const QString& objectID,
                    std::shared_ptr<IOXAObjectViewerArgument> argument) override;
  void ShowList(IOxaDBList* list) override { Guarded()->ShowList(list); }
  // Goes round Guarded(), so a caller can ask whether a controller is attached and get null rather
  // than an assertion.
  TOXA_MetaController* GetMetaController() override { return m_controller; }
  // Null is accepted and detaches the adapter.
  void SetMetaController(TOXA_MetaController* controller) override { m_controller = controller; }

 private:
  TOXA_MetaController* Guarded();
  QPointer<TOXA_MetaController> m_controller;
};

}  // namespace oxa
