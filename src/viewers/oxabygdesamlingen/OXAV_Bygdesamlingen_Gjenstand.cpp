#include "OXAV_Bygdesamlingen_Gjenstand.h"

#include "OXA_MetaDataModel.h"
#include "ui_OXAV_Bygdesamlingen_Gjenstand.h"

namespace oxa {

TOXAV_Bygdesamlingen_Gjenstand::TOXAV_Bygdesamlingen_Gjenstand(QWidget* parent)
    : TOXAV_GjenstandKort(parent, QStringLiteral("OXAV_Bygdesamlingen_Gjenstand"), QStringLiteral("bs_gjenstand"),
                          QStringLiteral("bs_gjenstand_id_seq")),
      ui(std::make_unique<Ui::TOXAV_Bygdesamlingen_Gjenstand>()) {
  auto* form = new QWidget(this);
  ui->setupUi(form);
  SetUpCard(form);
}

TOXAV_Bygdesamlingen_Gjenstand::TOXAV_Bygdesamlingen_Gjenstand(QWidget* parent, const QString& designName,
                                                               const QString& table, const QString& sequence)
    : TOXAV_GjenstandKort(parent, designName, table, sequence) {}

TOXAV_Bygdesamlingen_Gjenstand::~TOXAV_Bygdesamlingen_Gjenstand() = default;

void TOXAV_Bygdesamlingen_Gjenstand::ConnectToDatabase() {
  // Only the rural table itself goes by the other name; the descendants' tables keep theirs. The
  // names are compared without their schema, whatever the site calls it.
  const TOxaMetaData_Table* table = MetaTable();
  if (table && TableName().compare(QLatin1String("bs_gjenstand"), Qt::CaseInsensitive) == 0 &&
      !table->MatchesName(QStringLiteral("BS_GJENSTAND"), table->SKJEMA()) &&
      table->MatchesName(QStringLiteral("BYS_GJENSTAND"), table->SKJEMA()))
    RenameTable(QStringLiteral("bys_gjenstand"), QStringLiteral("bys_gjenstand_id_seq"));
  TOXAV_GjenstandKort::ConnectToDatabase();
}

}  // namespace oxa
