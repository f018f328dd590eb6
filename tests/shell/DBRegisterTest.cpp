// The per-user settings register on the demo database: values round-trip by type, belong to the
// logon user alone, become permanent only with a commit, and outlive the session that wrote them.
#include "ServerTestSupport.h"

#include "Exception.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "Oxa_DBregister.h"
#include "db/DbError.h"

#include <gtest/gtest.h>

#include <functional>

using namespace oxa;
using namespace oxa::test;

namespace {

TEST(DBRegisterTest, ValuesRoundTripByType) {
  auto session = registrator();
  auto reg = CreateDBRegister(session.get());
  EXPECT_EQ(reg->GetSession(), session.get());
  const QString s = uniqueName(QStringLiteral("tekst"));
  const QString i = uniqueName(QStringLiteral("tal"));
  const QString b = uniqueName(QStringLiteral("flagg"));
  EXPECT_FALSE(reg->PropertyExists(s));
  reg->WriteAsString(s, QStringLiteral("Æøå «1»"));
  reg->WriteAsInteger(i, -1234);
  for (bool value : {true, false}) {
    reg->WriteAsBoolean(b, value);
    EXPECT_EQ(reg->ReadAsBoolean(b), value);
  }
  EXPECT_TRUE(reg->PropertyExists(s));
  EXPECT_EQ(reg->ReadAsString(s), QStringLiteral("Æøå «1»"));
  EXPECT_EQ(reg->ReadAsInteger(i), -1234);
  // A value is overwritten, not added twice.
  reg->WriteAsInteger(i, 7);
  EXPECT_EQ(reg->ReadAsInteger(i), 7);
  // The table is the package's alone.
  EXPECT_THROW(count(*session, QStringLiteral("pk_register.register")), db::DbError);
  reg->DeleteFromRegister(s);
  EXPECT_FALSE(reg->PropertyExists(s));
  EXPECT_TRUE(reg->PropertyExists(i));
  // A name never written reads as the empty value.
  EXPECT_EQ(reg->ReadAsString(s), QString());
  EXPECT_FALSE(reg->ReadAsBoolean(s));
  session->rollback();
}

TEST(DBRegisterTest, EachUserSeesOnlyTheirOwnValues) {
  auto reg1 = registrator();
  auto adm = administrator();
  auto a = CreateDBRegister(reg1.get());
  auto b = CreateDBRegister(adm.get());
  const QString name = uniqueName(QStringLiteral("oxaapplicationmaximized"));
  a->WriteAsString(name, QStringLiteral("registrar"));
  reg1->commit();
  EXPECT_FALSE(b->PropertyExists(name));
  b->WriteAsString(name, QStringLiteral("admin"));
  adm->commit();
  EXPECT_EQ(a->ReadAsString(name), QStringLiteral("registrar"));
  EXPECT_EQ(b->ReadAsString(name), QStringLiteral("admin"));
  b->DeleteFromRegister(name);
  adm->commit();
  EXPECT_FALSE(b->PropertyExists(name));
  EXPECT_TRUE(a->PropertyExists(name)) << "deleting one's own value leaves the other user's";
  // Enabling roles changes the current role, not whose values they are.
  reg1->setRoles(QStringLiteral("OXA_BRUKER, OXA_FOTO"));
  EXPECT_EQ(a->ReadAsString(name), QStringLiteral("registrar"));
  a->DeleteFromRegister(name);
  reg1->commit();
}

TEST(DBRegisterTest, ValuesOutliveTheSessionOnlyWhenCommitted) {
  const QString kept = uniqueName(QStringLiteral("lagra"));
  const QString dropped = uniqueName(QStringLiteral("forkasta"));
  {
    auto session = registrator();
    auto reg = CreateDBRegister(session.get());
    reg->WriteAsInteger(kept, 42);
    session->commit();
    reg->WriteAsInteger(dropped, 1);
    session->rollback();
  }
  // The program's end: a new session as the same user finds the committed value alone.
  auto again = registrator();
  auto reg = CreateDBRegister(again.get());
  EXPECT_TRUE(reg->PropertyExists(kept));
  EXPECT_EQ(reg->ReadAsInteger(kept), 42);
  EXPECT_FALSE(reg->PropertyExists(dropped));
  reg->DeleteFromRegister(kept);
  again->commit();
}

TEST(DBRegisterTest, ARegisterOnItsOwnSessionCommitsNothingOfTheMainSession) {
  auto main = registrator();
  auto services = CreateDBServices(main.get(), false);
  const QString layout = uniqueName(QStringLiteral("layout"));
  const QString pending = uniqueName(QStringLiteral("uferdig"));
  // A window's edit, pending on the main session.
  auto mainRegister = CreateDBRegister(main.get());
  mainRegister->WriteAsString(pending, QStringLiteral("ikkje lagra"));
  ASSERT_TRUE(services->HasPendingChanges(nullptr, true));
  {
    auto own = CreateDBRegisterOnOwnSession(*services);
    ASSERT_NE(own->GetSession(), main.get());
    own->WriteAsInteger(layout, 3);
    CommitDBRegister(*own);
  }
  EXPECT_TRUE(services->HasPendingChanges(nullptr, true)) << "the main session's edit is still pending";
  auto other = registrator();
  auto check = CreateDBRegister(other.get());
  EXPECT_TRUE(check->PropertyExists(layout));
  EXPECT_FALSE(check->PropertyExists(pending));
  main->rollback();
  check->DeleteFromRegister(layout);
  other->commit();
}

TEST(DBRegisterTest, ErrorsReachTheCaller) {
  auto reg = CreateDBRegister();
  EXPECT_EQ(reg->GetSession(), nullptr);
  // Without a session every call fails as the database layer does for a session not logged on.
  const std::function<void()> calls[] = {[&] { reg->PropertyExists(QStringLiteral("x")); },
                                         [&] { reg->ReadAsString(QStringLiteral("x")); },
                                         [&] { reg->ReadAsInteger(QStringLiteral("x")); },
                                         [&] { reg->WriteAsString(QStringLiteral("x"), {}); },
                                         [&] { reg->DeleteFromRegister(QStringLiteral("x")); }};
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const db::DbError& e) {
      EXPECT_EQ(e.code(), db::ErrorCode::NotConnected);
      EXPECT_EQ(e.message(), QStringLiteral("Ikke koblet til databasen"));
    }
  }
  auto session = registrator();
  reg->SetSession(session.get());
  // An empty name is refused by the package, and the session stays usable.
  EXPECT_THROW(reg->WriteAsString(QString(), QStringLiteral("v")), db::DbError);
  const QString name = uniqueName(QStringLiteral("ikkjetal"));
  reg->WriteAsString(name, QStringLiteral("abc"));
  EXPECT_THROW(reg->ReadAsInteger(name), db::DbError);
  EXPECT_EQ(reg->ReadAsString(name), QStringLiteral("abc"));
  session->rollback();
}

}  // namespace
