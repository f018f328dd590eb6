#pragma once
// The object selector: the settings and the result of one picking of objects of a table. The
// dialog it runs is the one registered with SetObjectSelectionDialog.

#include "OXA_MetaData.h"

namespace oxa {

class TOXA_MetaController;

class TOXAObjectSelector final : public IOXAObjectSelector {
 public:
  // Null services: those of the meta controller current now.
  explicit TOXAObjectSelector(std::shared_ptr<IOxaDBServices> services);

  bool GetReadOnly() override { return m_readOnly; }
  void SetReadOnly(bool value) override { m_readOnly = value; }
  bool GetMultiSelect() override { return m_multiSelect; }
  void SetMultiSelect(bool value) override { m_multiSelect = value; }
  QString GetText() override { return m_text; }
  void SetText(const QString& text) override { m_text = text; }
  TOxaMetaData_Table* GetTable() override { return m_table; }
  void SetTable(TOxaMetaData_Table* table) override { m_table = table; }
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return m_services; }
  void SetDBServices(const std::shared_ptr<IOxaDBServices>& services) override { m_services = services; }
  QStringList* GetSelectedIDs() override { return m_selectedIDs.get(); }
  std::unique_ptr<QStringList> ExtractSelectedIDs() override { return std::move(m_selectedIDs); }
  bool Execute() override;

  TOXA_MetaController* GetMetaController() const { return m_controller; }

 private:
  QString m_text;
  TOxaMetaData_Table* m_table = nullptr;
  std::shared_ptr<IOxaDBServices> m_services;
  TOXA_MetaController* m_controller = nullptr;
  std::unique_ptr<QStringList> m_selectedIDs = std::make_unique<QStringList>();
  bool m_multiSelect = true;
  bool m_readOnly = false;
};

}  // namespace oxa
