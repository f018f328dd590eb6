#pragma once
// The meta controller bound to a database session: it loads the model on that session, fills the
// table icons from it and merges rows through the metadata methods package.

#include "oxa_foundation_core_export.h"
#include "OXA_MetaController.h"

namespace oxa {

class TOxaOraclePackage;

// Made by the stored-layout module when it starts; without it the controller has no layout manager.
using TOxaFieldLayoutManagerMaker =
    std::function<std::shared_ptr<IOxaMetaData_FieldLayoutManager>(TOXA_MetaController*)>;
OXA_FOUNDATION_CORE_EXPORT void SetFieldLayoutManagerMaker(TOxaFieldLayoutManagerMaker maker);

class OXA_FOUNDATION_CORE_EXPORT TOXA_DOAMetaController : public TOXA_MetaController {
  Q_OBJECT
 public:
  explicit TOXA_DOAMetaController(QObject* owner = nullptr) : TOXA_MetaController(owner) {}
  QPointer<TOxaOraclePackage> GenericOperationsPackage;
  db::Session* Session = nullptr;

  std::shared_ptr<IOxaMetaData_FieldLayoutManager> CreateFieldLayoutManager() override;
  void InitMetaDataModule(TdmOxaMetadata* module) override;
  void InternalActivate() override;
  void RunSessionInitializationStatements(db::Session* session) override;
  db::DataSet* GetOpenDatasetFor(TOxaMetaData_Table* table, bool ownedByApplication) override;
  void ExecuteMergeEntities(const std::shared_ptr<IOxaDBServices>& services, int tableID, const QStringList& keys,
                            const QString& destination) override;
  void AssignSessionTo(db::DataSet* dataSet) override;

 protected:
  QString ClassName() const override { return QStringLiteral("TOXA_DOAMetaController"); }

 private:
  void InternalPackageSetup();
};

}  // namespace oxa
