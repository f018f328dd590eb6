// A logon started ahead: the session that logs on with it takes its connection, or its failure,
// and any other logon connects as always; what nobody takes is closed.
#include "DataSetTestSupport.h"
#include "db/DbError.h"
#include "db/LogOnAhead.h"
#include "db/Session.h"

#include <gtest/gtest.h>

using namespace oxa::db;
using oxa::test::adminExec;
using oxa::test::adminValue;
using oxa::test::selectText;
using oxa::test::uniqueName;
using oxa::test::waitUntil;

namespace {

class LogOnAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    role = uniqueName(QStringLiteral("ahead"));
    adminExec(QStringLiteral("create role %1 login password 'rett-ord'").arg(role));
  }
  void TearDown() override {
    cancelLogOnAhead();
    oxa::test::terminateBackends(QStringLiteral("usename = '%1'").arg(role));
    adminExec(QStringLiteral("drop role if exists %1").arg(role));
  }
  // The role's server processes, as the server lists them.
  QString backends() const {
    return adminValue(QStringLiteral("select coalesce(string_agg(pid::text, ',' order by pid), '') "
                                     "from pg_stat_activity where usename = '%1'")
                          .arg(role));
  }
  void startAhead(const QString& password) {
    startLogOnAhead(role, password, oxa::test::connectionString());
    // Made before the session asks for it, as at a program's start.
    ASSERT_TRUE(waitUntil([&] { return !backends().isEmpty(); })) << "the logon ahead reaches the server";
  }
  void giveLogon(Session& s, const QString& password) const {
    s.setLogonUsername(role);
    s.setLogonPassword(password);
    s.setLogonDatabase(oxa::test::connectionString());
  }
  QString role;
};

TEST_F(LogOnAheadTest, TheSessionWithTheSameLogonTakesTheConnectionSetUpAsItsOwn) {
  startAhead(QStringLiteral("rett-ord"));
  const QString ahead = backends();
  Session s;
  giveLogon(s, QStringLiteral("rett-ord"));
  // The database as a user may type it, with blanks around.
  s.setLogonDatabase(QStringLiteral("  ") + oxa::test::connectionString());
  s.logOn();
  ASSERT_TRUE(s.isConnected());
  EXPECT_EQ(QString::number(s.sessionId()), ahead) << "no second connection";
  EXPECT_EQ(backends(), ahead);
  // Set up as every logon sets its connection up: reads outside a transaction, literals read the
  // standard way.
  EXPECT_EQ(selectText(s, QStringLiteral("select current_setting('default_transaction_read_only')")),
            QStringLiteral("on"));
  EXPECT_EQ(selectText(s, QStringLiteral("select current_setting('standard_conforming_strings')")),
            QStringLiteral("on"));
  EXPECT_EQ(selectText(s, QStringLiteral("select session_user")), role);
  s.logOff();
  EXPECT_TRUE(waitUntil([&] { return backends().isEmpty(); }));

  // Taken once: the next logon connects itself.
  s.logOn();
  EXPECT_NE(QString::number(s.sessionId()), ahead);
  s.logOff();
}

TEST_F(LogOnAheadTest, OtherLogonsConnectThemselvesAndWhatNobodyTookIsClosed) {
  startAhead(QStringLiteral("rett-ord"));
  const QString ahead = backends();
  adminExec(QStringLiteral("alter role %1 password 'anna-ord'").arg(role));
  Session other;
  giveLogon(other, QStringLiteral("anna-ord"));
  other.logOn();
  EXPECT_NE(QString::number(other.sessionId()), ahead) << "a different password is a different logon";
  // A session with a module name of its own is not the one the logon was made for.
  adminExec(QStringLiteral("alter role %1 password 'rett-ord'").arg(role));
  Session named;
  giveLogon(named, QStringLiteral("rett-ord"));
  named.setModuleName(QStringLiteral("oxa - Jobbsesjon"));
  named.logOn();
  EXPECT_NE(QString::number(named.sessionId()), ahead);
  EXPECT_EQ(selectText(named, QStringLiteral("select current_setting('application_name')")),
            QStringLiteral("oxa - Jobbsesjon"));

  cancelLogOnAhead();
  EXPECT_TRUE(waitUntil([&] { return !backends().split(u',').contains(ahead); })) << "the connection nobody took";
  EXPECT_TRUE(other.isConnected());
  EXPECT_TRUE(named.isConnected());
  other.logOff();
  named.logOff();
}

TEST_F(LogOnAheadTest, AFailedLogonAheadIsTheSessionsFailureOnce) {
  startLogOnAhead(role, QStringLiteral("feil-ord"), oxa::test::connectionString());
  Session s;
  giveLogon(s, QStringLiteral("feil-ord"));
  try {
    s.logOn();
    FAIL() << "a wrong password logged on";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Pålogging til databasen feilet"))) << e.message().toStdString();
    EXPECT_FALSE(e.message().contains(QStringLiteral("feil-ord"))) << "the password is not shown";
    EXPECT_EQ(e.code(), ErrorCode::NotConnected);
  }
  EXPECT_FALSE(s.isConnected());
  // The user types the right one: a logon of its own.
  s.setLogonPassword(QStringLiteral("rett-ord"));
  s.logOn();
  EXPECT_TRUE(s.isConnected());
  s.logOff();
}

}  // namespace
