#pragma once
// What the query-system tests share: the demo model of the example application (things and
// owners, application 10) loaded once per process, the query system started as the program
// starts it, and running a built statement on the test database.

#include "OXA_MetaDataModel.h"
#include "OXA_QuerySystem_Imp.h"

#include "db/Session.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "OXA_FieldLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace oxa::test {

// The model of the example application; the query system with the advanced string kind registered
// unless the test asks for the built-in kinds only.
struct DemoModel {
  std::unique_ptr<db::Session> session;
  std::shared_ptr<TOXAMetaData> model;
  TOxaMetaData_Table* ting = nullptr;
  TOxaMetaData_Table* eier = nullptr;
};
DemoModel& demoModel();
void startQuerySystem(bool withAdvancedString);

// The text of the error the call raises; empty when none.
QString errorOf(const std::function<void()>& call);

// Runs the statement; the first column of every row, as text.
QStringList firstColumn(db::Session& session, const QString& sql);
// Runs the statement; empty when it runs, else the SQLSTATE of its error (or "client" for an error
// that did not come from the server).
QString sqlStateOf(db::Session& session, const QString& sql);

// A builder on things (with owners below) of the example application, and layouts of its columns.
class ThingsBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  TOxaMetaData_Field* thingField(const char* name);
  TOxaMetaData_Field* ownerField(const char* name);
  // The columns in order, each with the given width (0: none).
  std::shared_ptr<IOxaMetaData_FieldLayout> layout(QList<QPair<IOxaTableNodePtr, TOxaMetaData_Field*>> columns,
                                                   int width = 0);
  DemoModel* demo = nullptr;
  std::unique_ptr<TOxaQueryBuilder> builder;
  IOxaTableNodePtr rootNode, ownerNode;
};

}  // namespace oxa::test
