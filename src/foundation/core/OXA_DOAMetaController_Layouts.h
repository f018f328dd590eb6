#pragma once
// The stored-layout manager of the meta controller bound to a database session.

#include "oxa_foundation_core_export.h"
#include "OXA_MetaData_Layouts.h"

#include <optional>

namespace oxa {

class TOXA_DOAMetaController;

class OXA_FOUNDATION_CORE_EXPORT TOxaMetaData_OracleFieldLayoutManager : public IOxaMetaData_FieldLayoutManager {
 public:
  explicit TOxaMetaData_OracleFieldLayoutManager(TOXA_DOAMetaController* controller);

  void LoadLayoutInfo(int layoutID, std::shared_ptr<IOxaMetaData_FieldLayoutInfo>& info) override;
  void SaveLayoutInfo(const std::shared_ptr<IOxaMetaData_FieldLayoutInfo>& info) override;
  int ListLayouts(int tableID, QStringList& names, QList<int>& ids) override;
  void DeleteLayout(int layoutID) override;
  bool LayoutExists(int layoutID);
  // A layout as its stored row gives it: no sorting is by key (".PK."). Every read of a stored
  // layout makes it here.
  static std::shared_ptr<TOxaMetaData_FieldLayoutInfo> LayoutFromRow(int layoutID, int tableID, const QString& name,
                                                                     const QString& content, bool showAll,
                                                                     const std::optional<QString>& sorting);

 private:
  TOXA_DOAMetaController* m_controller;  // not owned
};

// Lets the controllers bound to a session make this manager; called once at start-up.
OXA_FOUNDATION_CORE_EXPORT void InitOXA_DOAMetaControllerLayouts();

}  // namespace oxa
