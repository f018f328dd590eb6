// The post office: name filters, registration order, keys that go with their last mailbox, and a
// failing mailbox that keeps no one else from the notice.
#include "Exception.h"
#include "OXA_PostofficeImp.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace oxa;

namespace {

// Writes what it receives into a shared log, under its own tag.
class LogMailbox : public IOXAMailbox {
 public:
  LogMailbox(QString tag, QStringList* log) : m_tag(std::move(tag)), m_log(log) {}
  // Chained arg calls fill the lowest marker left, so a tag or name containing something like %5
  // would garble the line. Object 1, table 10, name a and ooUpdate under the tag named give
  // named:msg:1:10:a:1; the last number is the operation's enum value.
  void ReceiveMessage(IOXAMailbox* self, int objectID, int tableID, const QString& name,
                      TOXAPostOfficeOperation op) override {
    EXPECT_EQ(self, this);
    *m_log << QStringLiteral("%1:msg:%2:%3:%4:%5").arg(m_tag).arg(objectID).arg(tableID).arg(name).arg(int(op));
    // Thrown only after the line is logged, so the log still shows that this mailbox was served.
    // The tag becomes what(), which tells the poster whose error arrived.
    if (fail) throw std::runtime_error(m_tag.toStdString());
  }
  // Logs db where ReceiveMessage logs msg, so a notice delivered through the wrong method fails
  // the comparison. The fail flag has no effect here.
  void ReceiveDatabaseMessage(IOXAMailbox* self, int objectID, int tableID, const QString& name,
                              TOXAPostOfficeOperation op) override {
    EXPECT_EQ(self, this);
    *m_log << QStringLiteral("%1:db:%2:%3:%4:%5").arg(m_tag).arg(objectID).arg(tableID).arg(name).arg(int(op));
  }
  bool fail = false;

 private:
  QString m_tag;
  QStringList* m_log;
};

class PostOfficeTest : public ::testing::Test {
 protected:
  std::shared_ptr<LogMailbox> mailbox(const QString& tag) { return std::make_shared<LogMailbox>(tag, &log); }
  TOXAPostOffice office;
  // Shared by the mailboxes of a test, so its order is the order of service across them. It is
  // destroyed before office, which may still hold mailboxes pointing at it, so a mailbox's
  // destructor must not write here.
  QStringList log;
};

TEST_F(PostOfficeTest, NameFiltersIgnoreCaseAndAnEmptyFilterAdmitsAll) {
  auto named = mailbox(QStringLiteral("named"));
  auto all = mailbox(QStringLiteral("all"));
  office.RegisterMailboxForName(named, 10, QStringLiteral("A"));
  // A second filter for the same mailbox and key adds to the first instead of replacing it: both a
  // and B reach named, once each.
  office.RegisterMailboxForName(named, 10, QStringLiteral("b"));
  office.RegisterMailbox(all, 10);
  const struct {
    QString name;
    QStringList expected;
  } cases[] = {
      {QStringLiteral("a"), {"named:msg:1:10:a:1", "all:msg:1:10:a:1"}},
      {QStringLiteral("B"), {"named:msg:1:10:B:1", "all:msg:1:10:B:1"}},
      {QStringLiteral("c"), {"all:msg:1:10:c:1"}},
  };
  for (const auto& c : cases) {
    log.clear();
    office.PostMessage(1, 10, c.name, TOXAPostOfficeOperation::ooUpdate);
    EXPECT_EQ(log, c.expected) << c.name.toStdString();
  }
  log.clear();
  // Database notices pass the same name filters: c matches neither A nor b, so only the unfiltered
  // mailbox logs it.
  office.PostDatabaseMessage(5, 10, QStringLiteral("c"), TOXAPostOfficeOperation::ooDelete);
  EXPECT_EQ(log, QStringList{"all:db:5:10:c:2"});
}

TEST_F(PostOfficeTest, RegistrationsAreKeptOncePerKeyInOrder) {
  auto first = mailbox(QStringLiteral("first"));
  auto second = mailbox(QStringLiteral("second"));
  // The result is the mailbox's position under that key: 0, then 1, and 0 again for the repeat.
  // Key 4 counts from 0 on its own.
  EXPECT_EQ(office.RegisterMailbox(first, 3), 0);
  EXPECT_EQ(office.RegisterMailbox(second, 3), 1);
  EXPECT_EQ(office.RegisterMailbox(first, 3), 0);  // already there
  EXPECT_EQ(office.RegisterMailbox(first, 4), 0);
  EXPECT_EQ(office.GetInstance(), &office);
  office.PostMessage(9, 3, QStringLiteral("x"), TOXAPostOfficeOperation::ooInsert);
  office.PostMessage(9, 4, QStringLiteral("x"), TOXAPostOfficeOperation::ooInsert);
  office.PostMessage(9, 77, QStringLiteral("x"), TOXAPostOfficeOperation::ooInsert);  // no key: nothing
  EXPECT_EQ(log, (QStringList{"first:msg:9:3:x:0", "second:msg:9:3:x:0", "first:msg:9:4:x:0"}));
}

TEST_F(PostOfficeTest, UnregisteringTheLastMailboxRemovesTheKey) {
  auto only = mailbox(QStringLiteral("only"));
  auto other = mailbox(QStringLiteral("other"));
  office.RegisterMailbox(only, 1);
  office.RegisterMailbox(only, 2);
  office.RegisterMailbox(other, 2);
  // Three registrations, but only two distinct keys.
  ASSERT_EQ(office.KeyCount(), 2);
  // One call takes the mailbox out of each key it is under. Key 1 is left empty and goes, while
  // key 2 stays for other.
  office.UnregisterMailbox(only.get());
  EXPECT_EQ(office.KeyCount(), 1);
  office.PostMessage(1, 1, QStringLiteral("n"), TOXAPostOfficeOperation::ooInsert);
  office.PostMessage(1, 2, QStringLiteral("n"), TOXAPostOfficeOperation::ooInsert);
  EXPECT_EQ(log, QStringList{"other:msg:1:2:n:0"});
  EXPECT_THROW(office.RegisterMailbox(nullptr, 1), EAssertionFailed);
}

TEST_F(PostOfficeTest, AFailingMailboxKeepsNoOneElseFromTheNotice) {
  auto failing = mailbox(QStringLiteral("failing"));
  auto after = mailbox(QStringLiteral("after"));
  failing->fail = true;
  // The failing mailbox must come first; registered last, it could not show that the later ones
  // are still served.
  office.RegisterMailbox(failing, 8);
  office.RegisterMailbox(after, 8);
  try {
    office.PostMessage(2, 8, QStringLiteral("n"), TOXAPostOfficeOperation::ooUpdate);
    FAIL() << "the error did not reach the poster";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "failing");
  }
  EXPECT_EQ(log, (QStringList{"failing:msg:2:8:n:1", "after:msg:2:8:n:1"}));
}

// A mailbox that unregisters itself while it is served, as a closing window would.
class LeavingMailbox : public LogMailbox {
 public:
  LeavingMailbox(TOXAPostOffice* office, QStringList* log)
      : LogMailbox(QStringLiteral("leaving"), log), m_office(office) {}
  void ReceiveMessage(IOXAMailbox* self, int objectID, int tableID, const QString& name,
                      TOXAPostOfficeOperation op) override {
    LogMailbox::ReceiveMessage(self, objectID, tableID, name, op);
    // Comes last because the post office may hold the only reference, so nothing of this object
    // should be touched afterwards.
    m_office->UnregisterMailbox(this);
  }

 private:
  TOXAPostOffice* m_office;
};

TEST_F(PostOfficeTest, AMailboxMayLeaveWhileItIsServed) {
  auto leaving = std::make_shared<LeavingMailbox>(&office, &log);
  auto after = mailbox(QStringLiteral("after"));
  office.RegisterMailbox(leaving, 5);
  office.RegisterMailbox(after, 5);
  std::weak_ptr<LeavingMailbox> watch = leaving;
  leaving.reset();  // the post office holds the only reference now
  office.PostMessage(1, 5, QStringLiteral("n"), TOXAPostOfficeOperation::ooInsert);
  // Once the post has returned, no reference taken for the delivery may remain either.
  EXPECT_TRUE(watch.expired());
  office.PostMessage(2, 5, QStringLiteral("n"), TOXAPostOfficeOperation::ooInsert);
  EXPECT_EQ(log, (QStringList{"leaving:msg:1:5:n:0", "after:msg:1:5:n:0", "after:msg:2:5:n:0"}));
}

}  // namespace
