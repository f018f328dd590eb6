/*
 * Declares two abstract levels over a meta controller: the base is for code that browses, shows
 * objects and fetches icons, the Ex level for code that decides which controller stands behind it.
 * A controller is attached through SetMetaController before the other operations are used.
 */
#pragma once
// The meta controller's everyday operations as a counted interface, as the shell and the viewer
// packages hold it.

#include "oxa_foundation_core_export.h"
#include "OXA_MetaController.h"

namespace oxa {

class IOXAMetaController {
 public:
  virtual ~IOXAMetaController() = default;
  virtual bool GetActive() = 0;
  virtual void SetActive(bool value) = 0;
  virtual TOXAGUIController* GetGUIController() = 0;
  virtual void SetGUIController(TOXAGUIController* controller) = 0;
  // Not supported: callers use GetSmallTableImages.
  virtual TOxaImageListImages* GetImageList() = 0;
  virtual TOxaImageListImages* GetSmallTableImages() = 0;
  virtual TOxaImageListImages* GetLargeTableImages() = 0;
  virtual void BrowseTable(const std::shared_ptr<IOxaBrowseTableArguments>& args) = 0;
  virtual void BrowseTableByName(const QString& tableName, const QString& schemaName) = 0;
  virtual void BrowseObject(TOxaMetaData_Table* table, const QString& objectID,
                            std::shared_ptr<IOXAObjectViewerArgument> argument) = 0;
  virtual void ShowList(IOxaDBList* list) = 0;
};

class IOXAMetaControllerEx : public IOXAMetaController {
 public:
  virtual TOXA_MetaController* GetMetaController() = 0;
  virtual void SetMetaController(TOXA_MetaController* controller) = 0;
};

// The object starts with no controller: GetMetaController answers null and the forwarding calls
// assert until SetMetaController has been given one.
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOXAMetaControllerEx> CreateInterfacedMetaController();

}  // namespace oxa
