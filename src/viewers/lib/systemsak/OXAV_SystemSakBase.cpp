#include "OXAV_SystemSakBase.h"

#include "Exception.h"
#include "L1SqlNames.h"
#include "OXA_DBControls.h"
#include "OXA_MetaDataModel.h"
#include "db/DataSet.h"

namespace oxa {

TOxaSystemSakViewerBase::TOxaSystemSakViewerBase(QWidget* parent, const QString& designName)
    : TOxaBasicEditViewer(parent, designName) {
  Sak = new db::DataSet(this);
  Sak->setObjectName(QStringLiteral("Sak"));
  Sak->setKeyFields(QStringLiteral("SAKSNR"));
  // Changes wait in the session's transaction for "Lagre".
  Sak->setCommitOnPost(false);
  Sak->declareVariable(QStringLiteral("saksnr"), db::DataType::Integer);
  Links = new TOxaFieldLinks(Sak, this);
}

namespace {

QString checkedTableName(const QString& name) {
  for (const QString& part : name.split(QLatin1Char('.')))
    if (!IsPlainSqlName(part)) throw Exception(QStringLiteral("Ugyldig tabellnavn i modellen: ") + name);
  return name.toLower();
}

}  // namespace

QString TOxaSystemSakViewerBase::QualifiedTableName() const {
  OXA_ASSERT_MSG(MetaTable() != nullptr, QStringLiteral("Fremviseren har ingen tabell"));
  return checkedTableName(MetaTable()->GetSchemaQualifiedName());
}

void TOxaSystemSakViewerBase::InitForTable(TOXA_MetaController* metaController, int tableID) {
  TOxaBasicEditViewer::InitForTable(metaController, tableID);
  OXA_ASSERT_MSG(MetaTable() != nullptr, QStringLiteral("Fremviseren har ingen tabell"));
  // The table the model names, in its schema when the model gives one; a table without a schema
  // is the one of the session's current schema. The viewer shows its cases either way: only what
  // must name the table with its schema (a new case, the pick lists) says that it is missing.
  const QString table = checkedTableName(MetaTable()->GetFullName());
  Sak->setSql(QStringLiteral("SELECT systemsak.*, systemsak.saksnr::text AS ROWID FROM  %1 systemsak "
                             "WHERE  saksnr = :saksnr")
                  .arg(table));
  Sak->declareVariable(QStringLiteral("saksnr"), db::DataType::Integer);
  Sak->setUpdatingTable(table);
}

void TOxaSystemSakViewerBase::OpenDataSet() {
  Sak->setVariable(QStringLiteral("saksnr"), QVariant());
  Sak->open();
  Links->load();
}

void TOxaSystemSakViewerBase::ShowCurrentObject() {
  Sak->close();
  if (!CurrentKey().isEmpty()) {
    Sak->setVariable(QStringLiteral("saksnr"), CurrentKey().toLongLong());
    Sak->open();
    if (!Sak->isEmpty()) Sak->fieldByName(QStringLiteral("SAKSNR")).setReadOnly(true);
  }
  Links->load();
  UpdateActions();
  if (FocusAfterShow) {
    FocusAfterShow->setFocus();
    FocusAfterShow = nullptr;
  }
}

void TOxaSystemSakViewerBase::DeleteConfirmed() {
  if (!Sak->active() || Sak->isEmpty()) return;
  Sak->deleteRecord();
}

}  // namespace oxa
