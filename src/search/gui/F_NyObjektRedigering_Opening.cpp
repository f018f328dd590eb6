#include "F_NyObjektRedigering_Opening.h"

#include "OXA_DOAMetaController_Layouts.h"
#include "OXA_MetaController.h"
#include "OXA_MetaDataModel.h"
#include "OXA_MetaData_Layouts.h"
#include "OXA_SessionPool.h"
#include "db/DbError.h"

namespace oxa {

std::shared_ptr<IOxaMetaData_FieldLayoutInfo> TOxaWindowOpeningRead::FindLayout(int layoutID) const {
  const int at = layoutIDs.indexOf(layoutID);
  return at < 0 ? nullptr : layouts.at(at);
}

namespace {

// The connection the model reads through, when its layouts are kept where it reads them.
std::shared_ptr<IOxaMetaDataConnection> openingConnection(TOXA_MetaController* controller, TOxaMetaData_Table* table) {
  if (!controller || !table || !controller->GetMetaData()) return nullptr;
  if (!std::dynamic_pointer_cast<TOxaMetaData_OracleFieldLayoutManager>(controller->GetFieldLayoutManager()))
    return nullptr;
  return controller->GetMetaData()->GetDatabaseConnection();
}

// The same tables the window's steps read one at a time; the rows of each part come in the order
// its own statement gives them.
QString openingSQL(TOXA_MetaController* controller, TOxaMetaData_Table* table, int platformID) {
  const QString tableID = QString::number(table->TABELL_ID());
  return QStringLiteral(
             "SELECT 'L' AS DEL, FELT_OPPSETT_ID AS ID, NAVN, FELT_OPPSETT_INNHOLD AS INNHOLD, VIS_ALLE, SORTERING "
             "FROM SKJEMA__FELT_OPPSETT WHERE TABELL_ID=%1\n"
             "UNION ALL SELECT 'S', SOEKE_OPPSETT_ID, NAVN, NULL, NULL, NULL FROM SKJEMA__SOEKE_OPPSETT WHERE TYPE_ID=%1\n"
             "UNION ALL SELECT 'C', SOEKE_OPPSETT_ID, NULL, SOEKE_OPPSETT_INNHOLD, NULL, NULL "
             "FROM OXA_Metadata.SKJEMA__SOEKE_OPPSETT WHERE SOEKE_OPPSETT_ID=%2\n"
             "UNION ALL SELECT 'I', oxa_application_info.has_info(%1, %3, %4), NULL, NULL, NULL, NULL")
      .arg(tableID)
      .arg(table->DEFAULT_SOEKE_OPPSETT_ID())
      .arg(controller->ApplicationID)
      .arg(platformID);
}

}  // namespace

std::unique_ptr<TOxaSettingsUntouched> ReadWindowOpeningAhead(TOXA_MetaController* controller,
                                                              TOxaMetaData_Table* table, int platformID) {
  std::shared_ptr<IOxaMetaDataConnection> connection = openingConnection(controller, table);
  if (!connection) return nullptr;
  // Made before the read is sent, which counts as the one statement it lets pass.
  auto untouched = std::make_unique<TOxaSettingsUntouched>(connection->GetSession());
  connection->ReadAhead({openingSQL(controller, table, platformID)});
  return untouched;
}

std::shared_ptr<TOxaWindowOpeningRead> ReadWindowOpening(TOXA_MetaController* controller, TOxaMetaData_Table* table,
                                                         int platformID) {
  std::shared_ptr<IOxaMetaDataConnection> connection = openingConnection(controller, table);
  if (!connection) return nullptr;
  const QString sql = openingSQL(controller, table, platformID);
  auto read = std::make_shared<TOxaWindowOpeningRead>();
  // It reads the program's tables and switches nothing: the next window's session is taken
  // without reading the user's settings again for it.
  TOxaSettingsUntouched untouched(connection->GetSession());
  try {
    for (auto rows = connection->OpenRows(sql); !rows->Eof(); rows->Next()) {
      const QString part = rows->AsString(QStringLiteral("DEL"));
      const int id = int(rows->AsInteger(QStringLiteral("ID")));
      if (part == u"L") {
        // As the layout manager reads a layout: no "Vis alle" shows all, no sorting is by key.
        const QString showAll = rows->AsString(QStringLiteral("VIS_ALLE"));
        if (!showAll.isEmpty() && showAll != u"0" && showAll != u"1") return nullptr;
        auto info = TOxaMetaData_OracleFieldLayoutManager::LayoutFromRow(
            id, table->TABELL_ID(), rows->AsString(QStringLiteral("NAVN")), rows->AsString(QStringLiteral("INNHOLD")),
            showAll != u"0",
            rows->IsNull(QStringLiteral("SORTERING"))
                ? std::nullopt
                : std::optional<QString>(rows->AsString(QStringLiteral("SORTERING"))));
        read->layoutNames << info->GetName();
        read->layoutIDs << id;
        read->layouts << info;
      } else if (part == u"S") {
        read->searchLayouts.append(qMakePair(rows->AsString(QStringLiteral("NAVN")), id));
      } else if (part == u"C") {
        read->searchLayoutID = id;
        read->searchLayoutContent = rows->AsString(QStringLiteral("INNHOLD"));
      } else if (part == u"I") {
        read->hasInfo = id != 0;
      }
    }
  } catch (const db::DbError&) {
    return nullptr;
  }
  return read;
}

}  // namespace oxa
