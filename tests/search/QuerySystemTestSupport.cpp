/*
 * Gives the query tests their common ground: one demo model kept in a static for the whole
 * process, and helpers that turn raised errors into text a test can compare. The fixture's SetUp
 * fetches that model, restarts the query system and makes a builder on the TING table; the layouts
 * a test then asks for hang on the builder's root node. In both error helpers an empty result
 * means success, so an error without text has to be given some.
 */
#include "QuerySystemTestSupport.h"

#include "DbTestSupport.h"
#include "L1DebugWindow.h"
#include "OXAF_UAdvancedQueryHandling.h"
#include "OXA_Basis.h"
#include "db/DbError.h"
#include "db/Query.h"

namespace oxa::test {

DemoModel& demoModel() {
  static DemoModel demo;
  if (!demo.model) {
    // Kept apart from the model check: if opening the session throws, the model is still null and
    // the next call tries again, without starting the modules twice.
    static bool started = false;
    if (!started) {
      InitL1basis();
      InitOXA_Basis();
      started = true;
    }
    SetMetaDataNoticeSink([](const QString&) {});
    demo.session = newSession();
    demo.model = TOXAMetaData::Create();
    demo.model->BuildFromDatabaseConnection(CreateMetaDataConnection(demo.session.get()), 10);
    demo.ting = demo.model->FindTableByName(QStringLiteral("TING"), QStringLiteral("EKS"));
    demo.eier = demo.model->FindTableByName(QStringLiteral("EIER"), QStringLiteral("EKS"));
  }
  return demo;
}

void startQuerySystem(bool withAdvancedString) {
  // Ended before it is started again, so that a test asking for the built-in kinds does not
  // inherit the registration an earlier test made.
  FinalizeOXA_QuerySystem();
  InitOXA_QuerySystem_Imp();
  if (withAdvancedString) RegisterAdvancedQueryHandling();
}

QString errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.message().isEmpty() ? QStringLiteral("(an error without text)") : e.message();
  }
  return {};
}

QStringList firstColumn(db::Session& session, const QString& sql) {
  db::Query q(&session);
  q.setSql(sql);
  q.execute();
  QStringList values;
  for (; !q.eof(); q.next()) values << q.fieldAsString(0);
  return values;
}

QString sqlStateOf(db::Session& session, const QString& sql) {
  try {
    db::Query q(&session);
    q.setSql(sql);
    q.execute();
  } catch (const db::DbError& e) {
    // An error without SQLSTATE came from the client side; the prefix keeps it apart from a
    // five-character state.
    return e.sqlState().isEmpty() ? QStringLiteral("client: ") + e.message() : e.sqlState();
  } catch (const Exception& e) {
    return QStringLiteral("client: ") + e.message();
  }
  return {};
}

void ThingsBuilderTest::SetUp() {
  demo = &demoModel();
  startQuerySystem(true);
  builder = std::make_unique<TOxaQueryBuilder>(demo->model, demo->ting);
  rootNode = builder->GetRootNode();
  // Item 1 is taken to be the owners' node, so this depends on the order in which the builder
  // lists its table nodes.
  ownerNode = builder->GetTableNodes()->GetItem(1);
}

TOxaMetaData_Field* ThingsBuilderTest::thingField(const char* name) {
  return demo->ting->MustFindFieldByName(QString::fromLatin1(name));
}

TOxaMetaData_Field* ThingsBuilderTest::ownerField(const char* name) {
  return demo->eier->MustFindFieldByName(QString::fromLatin1(name));
}

std::shared_ptr<IOxaMetaData_FieldLayout> ThingsBuilderTest::layout(
    QList<QPair<IOxaTableNodePtr, TOxaMetaData_Field*>> columns, int width) {
  auto result = CreateFieldLayout(demo->model);
  result->SetRootNode(rootNode);
  // Display order counts from 1 and follows the order of the given columns.
  int order = 1;
  for (const auto& [node, field] : columns) {
    std::shared_ptr<IOxaMetaData_FieldInLayout> entry;
    result->GetFields()->AddNew(entry);
    entry->SetTableNode(node);
    entry->SetField(field);
    if (width > 0) entry->SetWidth(width);
    entry->SetDisplayOrder(order++);
  }
  return result;
}

}  // namespace oxa::test
