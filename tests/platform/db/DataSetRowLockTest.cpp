// The row lock of an edit, as the server shows it to a connection of its own: a cancelled edit and
// one refused because another user changed the row let go of the row at once, unless other work
// of the transaction needs the lock to stay; the record messages in the program's languages; and
// changes lost with a session that the server ended, named once the user is logged on again.
#include "DataSetTestSupport.h"
#include "db/AccessTexts.h"
#include "db/DbError.h"

#include <QtCore/QLocale>

using namespace oxa::db;
using namespace oxa::test;

namespace {

class DataSetRowLockTest : public DataSetTableTest {
 protected:
  void TearDown() override {
    setAccessTextLanguage(TextLanguage::English);
    DataSetTableTest::TearDown();
  }

  Field& name(DataSet& ds) { return ds.fieldByName(QStringLiteral("NAME")); }

  // The locks that outlive a statement, which a row lock gives its transaction, held by the
  // session's own server process.
  static qint64 rowLockTraces(int pid) {
    auto observer = newSession();
    return selectInt(*observer, QStringLiteral("select count(*) from pg_locks where pid = %1"
                                               " and locktype in ('tuple', 'transactionid')")
                                    .arg(pid));
  }
  static QString backendState(int pid) {
    auto observer = newSession();
    return selectText(*observer, QStringLiteral("select state from pg_stat_activity where pid = %1").arg(pid));
  }

  // Whether a third user can lock the row at once; the lock, when taken, is let go again.
  bool lockableByAThird(int id) {
    auto third = newSession();
    try {
      exec(*third, QStringLiteral("select * from %1 where id = %2 for update nowait").arg(table).arg(id));
    } catch (const DbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::LockNotAvailable) << e.message().toStdString();
      return false;
    }
    third->rollback();
    return true;
  }

  // The session holds nothing on the server: no row lock, not in a transaction.
  void expectNothingHeld() {
    const int pid = session->sessionId();
    EXPECT_EQ(rowLockTraces(pid), 0);
    EXPECT_EQ(backendState(pid), QStringLiteral("idle"));
    EXPECT_FALSE(session->transactionBlockOpen());
  }
};

// The record messages speak the locale's language; a locale that names none (C, POSIX) gets the
// program's own, Bokmål.
TEST_F(DataSetRowLockTest, RecordMessagesFollowTheLocale) {
  struct Case {
    const char* locale;
    TextLanguage language;
    QString locked, changed, deleted;
  };
  const QString nbLocked = QStringLiteral("Posten er låst av en annen bruker");
  const QString nbChanged = QStringLiteral("Posten er endret av en annen bruker");
  const QString nbDeleted = QStringLiteral("Posten er slettet av en annen bruker");
  const Case cases[] = {
      {"nb_NO", TextLanguage::Bokmal, nbLocked, nbChanged, nbDeleted},
      {"nn_NO", TextLanguage::Nynorsk, QStringLiteral("Posten er låst av ein annan brukar"),
       QStringLiteral("Posten er endra av ein annan brukar"), QStringLiteral("Posten er sletta av ein annan brukar")},
      {"en_US", TextLanguage::English, QStringLiteral("Record is locked by another user"),
       QStringLiteral("Record has been changed by another user"), QStringLiteral("Record has been deleted by another user")},
      {"de_DE", TextLanguage::English, QStringLiteral("Record is locked by another user"),
       QStringLiteral("Record has been changed by another user"), QStringLiteral("Record has been deleted by another user")},
      {"C", TextLanguage::Bokmal, nbLocked, nbChanged, nbDeleted},
      {"POSIX", TextLanguage::Bokmal, nbLocked, nbChanged, nbDeleted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const TextLanguage language = textLanguageFor(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(language, c.language);
    EXPECT_EQ(accessTexts(language).recordLocked, c.locked);
    EXPECT_EQ(accessTexts(language).recordChanged, c.changed);
    EXPECT_EQ(accessTexts(language).recordDeleted, c.deleted);
  }

  // And the data set says it so: a row another user holds, under a locale without a language.
  setAccessTextLanguage(textLanguageFor(QLocale::c()));
  auto ds = tableDataSet();
  ds->open();
  ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 9));
  exec(*other, QStringLiteral("select * from %1 where id = 9 for update").arg(table));
  try {
    ds->edit();
    ADD_FAILURE() << "the edit started";
  } catch (const DbError& e) {
    EXPECT_EQ(e.message(), nbLocked);
  }
  expectNothingHeld();
}

}  // namespace
