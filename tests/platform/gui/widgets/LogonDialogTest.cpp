// The logon and change-password dialogs: texts by language, the logon history without the
// password, logging on and changing a password against the server.
#include "DbTestSupport.h"
#include "db/AccessTexts.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "widgets/ChangePasswordDialog.h"
#include "widgets/LogonDialog.h"

#include <libpq-fe.h>

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace oxa::db;
using namespace oxa::test;
using oxa::widgets::ChangePasswordDialog;
using oxa::widgets::LogonDialog;
using oxa::widgets::LogonHistory;

namespace {

QString labelFor(QWidget* dialog, const char* editName) {
  auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(editName));
  for (QLabel* l : dialog->findChildren<QLabel*>())
    if (l->buddy() == edit) return l->text();
  return {};
}

QPushButton* button(QWidget* dialog, QDialogButtonBox::StandardButton which) {
  return dialog->findChild<QDialogButtonBox*>()->button(which);
}

void type(QWidget* dialog, const char* editName, const QString& text) {
  dialog->findChild<QLineEdit*>(QString::fromLatin1(editName))->setText(text);
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("oxa.ini")), QSettings::IniFormat);
    // The texts these tests expect are the English ones; without a language of its own the
    // process would follow a locale that names none with Bokmål.
    setAccessTextLanguage(TextLanguage::English);
  }
  void TearDown() override {
    setAccessTextLanguage(TextLanguage::English);
    for (const QString& r : roles) adminExec(QStringLiteral("drop role if exists %1").arg(r));
  }
  // A login role of the test's own with a password.
  QString makeRole(const QString& password) {
    const QString role = uniqueName(QStringLiteral("u_logon"));
    adminExec(QStringLiteral("create role %1 login password '%2'").arg(role, password));
    roles << role;
    return role;
  }
  QTemporaryDir dir;
  std::unique_ptr<QSettings> settings;
  QStringList roles;
};

TEST_F(DialogTest, TextsFollowTheSystemLanguage) {
  struct Case {
    const char* locale;
    TextLanguage language;
    QString caption, user, password, database, ok, cancel, history;
    QString changeCaption, oldPassword, newPassword, verification, confirm;
  };
  const Case cases[] = {
      {"en_US", TextLanguage::English, QStringLiteral("Oracle Logon"), QStringLiteral("Username"),
       QStringLiteral("Password"), QStringLiteral("Database"), QStringLiteral("OK"), QStringLiteral("Cancel"),
       QStringLiteral("Logon history"), QStringLiteral("Change password"), QStringLiteral("Old password"),
       QStringLiteral("New password"), QStringLiteral("Verification"), QStringLiteral("Confirm")},
      {"nb_NO", TextLanguage::Bokmal, QStringLiteral("Oracle-pålogging"), QStringLiteral("Brukernavn"),
       QStringLiteral("Passord"), QStringLiteral("Database"), QStringLiteral("OK"), QStringLiteral("Avbryt"),
       QStringLiteral("Påloggingshistorie"), QStringLiteral("Forandre passord"), QStringLiteral("Gammelt passord"),
       QStringLiteral("Nytt passord"), QStringLiteral("Verifiser"), QStringLiteral("Bekreft")},
      {"nn_NO", TextLanguage::Nynorsk, QStringLiteral("Oracle-pålogging"), QStringLiteral("Brukarnamn"),
       QStringLiteral("Passord"), QStringLiteral("Database"), QStringLiteral("OK"), QStringLiteral("Avbryt"),
       QStringLiteral("Påloggingshistorie"), QStringLiteral("Endre passord"), QStringLiteral("Gamalt passord"),
       QStringLiteral("Nytt passord"), QStringLiteral("Verifiser"), QStringLiteral("Stadfest")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(textLanguageFor(QLocale(QString::fromLatin1(c.locale))), c.language);
    setAccessTextLanguage(c.language);
    LogonDialog logon(nullptr, nullptr, settings.get());
    EXPECT_EQ(logon.windowTitle(), c.caption);
    EXPECT_EQ(labelFor(&logon, "username"), c.user);
    EXPECT_EQ(labelFor(&logon, "password"), c.password);
    EXPECT_EQ(labelFor(&logon, "database"), c.database);
    EXPECT_EQ(button(&logon, QDialogButtonBox::Ok)->text(), c.ok);
    EXPECT_EQ(button(&logon, QDialogButtonBox::Cancel)->text(), c.cancel);
    EXPECT_EQ(logon.findChild<QToolButton*>(QStringLiteral("logonHistory"))->toolTip(), c.history);

    ChangePasswordDialog change(nullptr);
    EXPECT_EQ(change.windowTitle(), c.changeCaption);
    EXPECT_EQ(labelFor(&change, "oldPassword"), c.oldPassword);
    EXPECT_EQ(labelFor(&change, "newPassword"), c.newPassword);
    EXPECT_EQ(labelFor(&change, "verification"), c.verification);
    EXPECT_EQ(button(&change, QDialogButtonBox::Ok)->text(), c.confirm);
    EXPECT_EQ(button(&change, QDialogButtonBox::Cancel)->text(), c.cancel);
  }
  // Every other language keeps the English texts; Norwegian without a written form is Bokmål.
  EXPECT_EQ(textLanguageFor(QLocale(QStringLiteral("sv_SE"))), TextLanguage::English);
  EXPECT_EQ(textLanguageFor(QLocale(QStringLiteral("no_NO"))), TextLanguage::Bokmal);
  const AccessTexts& nn = accessTexts(TextLanguage::Nynorsk);
  EXPECT_EQ(nn.verificationFailed, QStringLiteral("Mislykka verifikasjon"));
  EXPECT_EQ(nn.changePasswordNowQuestion, QStringLiteral("Vil du endre passordet no?"));
  EXPECT_EQ(nn.passwordExpired, QStringLiteral("Levetida for passordet er over"));
  const AccessTexts& nb = accessTexts(TextLanguage::Bokmal);
  EXPECT_EQ(nb.changePasswordNowQuestion, QStringLiteral("Vil du forandre passordet nå?"));
  EXPECT_EQ(nb.passwordExpired, QStringLiteral("Levetiden for passordet er over"));
  EXPECT_EQ(accessTexts(TextLanguage::English).passwordExpired, QStringLiteral("Your password has expired"));
}

TEST_F(DialogTest, LogonKeepsAHistoryWithoutThePassword) {
  const QString role = makeRole(QStringLiteral("s3cret-Pw"));
  const QString database = connectionString();
  Session session;
  {
    LogonDialog dialog(&session, nullptr, settings.get());
    type(&dialog, "username", role);
    type(&dialog, "password", QStringLiteral("wrong"));
    type(&dialog, "database", database);
    button(&dialog, QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(session.isConnected());
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    EXPECT_TRUE(dialog.errorText().contains(QStringLiteral("password authentication failed")))
        << dialog.errorText().toStdString();
    EXPECT_TRUE(dialog.history().entries().isEmpty());

    type(&dialog, "password", QStringLiteral("s3cret-Pw"));
    button(&dialog, QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(session.logonUsername(), role);
  }
  session.logOff();

  const QList<LogonHistory::Entry> entries = LogonHistory(settings.get()).entries();
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].username, role);
  EXPECT_EQ(entries[0].database, database);
  settings->sync();
  QFile file(settings->fileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray stored = file.readAll();
  EXPECT_TRUE(stored.contains(role.toUtf8()));
  EXPECT_FALSE(stored.contains("s3cret")) << stored.toStdString();
  EXPECT_FALSE(stored.contains("wrong"));

  // A new dialog starts from the newest entry; the history menu offers every earlier logon,
  // newest first, each once.
  LogonHistory history(settings.get());
  history.add(QStringLiteral("someone"), QStringLiteral("elsewhere"));
  history.add(role, database);
  for (int i = 0; i < LogonHistory::MaxEntries + 3; ++i) history.add(QStringLiteral("user%1").arg(i), database);
  EXPECT_EQ(history.entries().size(), LogonHistory::MaxEntries);
  history.add(role, database);
  LogonDialog next(&session, nullptr, settings.get());
  EXPECT_EQ(next.username(), role);
  EXPECT_EQ(next.database(), database);
  QMenu* menu = next.findChild<QToolButton*>(QStringLiteral("logonHistory"))->menu();
  Q_EMIT menu->aboutToShow();
  ASSERT_EQ(menu->actions().size(), LogonHistory::MaxEntries);
  EXPECT_EQ(menu->actions().first()->text(), role + u'@' + database);
  menu->actions().at(1)->trigger();
  EXPECT_EQ(next.username(), QStringLiteral("user12"));
  EXPECT_TRUE(next.findChild<QLineEdit*>(QStringLiteral("password"))->text().isEmpty());
}

// A caller may limit the tries: once the retries are used up, a failed logon closes the dialog as
// cancelled with the last error readable; and it may keep a shorter history.
TEST_F(DialogTest, UsedUpRetriesCloseTheDialogAndTheHistoryKeepsItsLength) {
  const QString role = makeRole(QStringLiteral("s3cret-Pw"));
  const struct {
    int retries;
    int wrong;
    bool closed;
  } cases[] = {{2, 1, false}, {2, 2, false}, {2, 3, true}, {0, 1, true}, {-1, 5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "retries " << c.retries << ", wrong " << c.wrong);
    Session session;
    LogonDialog dialog(&session, nullptr, settings.get());
    dialog.setRetries(c.retries);
    dialog.show();
    type(&dialog, "username", role);
    type(&dialog, "database", connectionString());
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("password"));
    for (int i = 0; i < c.wrong; ++i) {
      password->setText(QStringLiteral("wrong"));
      QTest::keyClick(password, Qt::Key_Return);
    }
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(dialog.isVisible(), !c.closed);
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_TRUE(dialog.errorText().contains(QStringLiteral("password authentication failed")))
        << dialog.errorText().toStdString();
    EXPECT_TRUE(session.logonPassword().isEmpty() || !c.closed) << "a failed password is not kept";
    if (c.closed) continue;
    password->setText(QStringLiteral("s3cret-Pw"));
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted)) << dialog.errorText().toStdString();
    EXPECT_TRUE(session.isConnected());
    session.logOff();
  }

  LogonHistory history(settings.get());
  history.setMaxEntries(6);
  for (int i = 0; i < 9; ++i) history.add(QStringLiteral("user%1").arg(i), QStringLiteral("db"));
  const QList<LogonHistory::Entry> kept = history.entries();
  ASSERT_EQ(kept.size(), 6);
  EXPECT_EQ(kept.first().username, QStringLiteral("user8"));
  EXPECT_EQ(kept.last().username, QStringLiteral("user3"));
}

// The database field names a service, or a host and database: a user or password written into it
// would log on past the fields for them (with the user field empty, as the user it names). Such a
// field is refused with the reason, nothing logs on, and the dialog stays for a correction.
TEST_F(DialogTest, ADatabaseFieldThatNamesAUserOrPasswordIsRefused) {
  setAccessTextLanguage(TextLanguage::Bokmal);
  const QString role = makeRole(QStringLiteral("s3cret-Pw"));
  const QString db = databaseName();
  const struct {
    QString database;
    QString named;
  } cases[] = {
      {QStringLiteral("dbname=%1 user=postgres").arg(db), QStringLiteral("bruker")},
      {QStringLiteral("dbname=%1 password=s3cret-Pw").arg(db), QStringLiteral("passord")},
      {QStringLiteral("dbname='%1' user = 'postgres' password='x y'").arg(db), QStringLiteral("bruker eller passord")},
      {QStringLiteral("postgresql://postgres@localhost/%1").arg(db), QStringLiteral("bruker")},
      {QStringLiteral("postgresql://postgres:s3cret-Pw@localhost/%1").arg(db), QStringLiteral("bruker eller passord")},
      {QStringLiteral("postgresql:///%1?user=postgres").arg(db), QStringLiteral("bruker")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.database.toStdString());
    Session session;
    LogonDialog dialog(&session, nullptr, settings.get());
    dialog.show();
    auto* database = dialog.findChild<QLineEdit*>(QStringLiteral("database"));
    database->clear();
    QTest::keyClicks(database, c.database);
    QTest::keyClick(database, Qt::Key_Return);
    EXPECT_FALSE(session.isConnected());
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    EXPECT_EQ(dialog.errorText(),
              QStringLiteral("Databasefeltet kan ikke inneholde %1. Skriv brukernavn og passord i feltene for dem, og "
                             "bare tjenesten, eller vert og database, i databasefeltet.")
                  .arg(c.named));
    EXPECT_EQ(dialog.focusWidget(), database) << "the field to correct has the focus";
    EXPECT_TRUE(dialog.history().entries().isEmpty());
  }

  // The host and database alone, with the user and password in their fields, log on.
  Session session;
  LogonDialog dialog(&session, nullptr, settings.get());
  dialog.show();
  auto* user = dialog.findChild<QLineEdit*>(QStringLiteral("username"));
  auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("password"));
  auto* database = dialog.findChild<QLineEdit*>(QStringLiteral("database"));
  database->clear();
  QTest::keyClicks(user, role);
  QTest::keyClicks(password, QStringLiteral("s3cret-Pw"));
  QTest::keyClicks(database, QStringLiteral("postgresql:///%1").arg(db));
  QTest::keyClick(database, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), int(QDialog::Accepted)) << dialog.errorText().toStdString();
  ASSERT_TRUE(session.isConnected());
  EXPECT_EQ(session.logonUsername(), role);
  session.logOff();
}

TEST_F(DialogTest, ChangePasswordVerifiesAndChangesIt) {
  const QString role = makeRole(QStringLiteral("old-Pw1"));
  auto session = newSessionAs(role, QStringLiteral("old-Pw1"));
  session->executeRaw("select 1");

  ChangePasswordDialog dialog(session.get());
  type(&dialog, "oldPassword", QStringLiteral("old-Pw1"));
  type(&dialog, "newPassword", QStringLiteral("new-Pw2"));
  type(&dialog, "verification", QStringLiteral("new-Pw3"));
  button(&dialog, QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.errorText(), QStringLiteral("Verification failed"));
  EXPECT_NE(dialog.result(), int(QDialog::Accepted));

  type(&dialog, "oldPassword", QStringLiteral("not-the-old"));
  type(&dialog, "verification", QStringLiteral("new-Pw2"));
  button(&dialog, QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.errorText(), QStringLiteral("The old password is wrong. The password was not changed."));
  EXPECT_NO_THROW(newSessionAs(role, QStringLiteral("old-Pw1")));

  type(&dialog, "oldPassword", QStringLiteral("old-Pw1"));
  type(&dialog, "verification", QStringLiteral("new-Pw2"));
  button(&dialog, QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
  EXPECT_EQ(session->logonPassword(), QStringLiteral("new-Pw2"));
  EXPECT_NO_THROW(newSessionAs(role, QStringLiteral("new-Pw2")));
  EXPECT_THROW(newSessionAs(role, QStringLiteral("old-Pw1")), DbError);
  // Stored as a hash, never as the clear text.
  auto admin = newSession();
  Result r = admin->executeRaw(
      QStringLiteral("select rolpassword from pg_authid where rolname = '%1'").arg(role).toUtf8());
  const QByteArray stored = r.rowCount() ? QByteArray(PQgetvalue(r.get(), 0, 0)) : QByteArray();
  EXPECT_TRUE(stored.startsWith("SCRAM-SHA-256$")) << stored.toStdString();
  session.reset();
}

// A user who types a wrong old password, an empty new one, or whose change the server turns down
// sees why in Norwegian, keeps the old password and can try again in the same dialog.
TEST_F(DialogTest, ARefusedPasswordChangeIsExplainedAndChangesNothing) {
  setAccessTextLanguage(TextLanguage::Nynorsk);
  const QString role = makeRole(QStringLiteral("old-Pw1"));
  const QString readOnly = makeRole(QStringLiteral("old-Pw1"));
  // A role whose sessions may only read: the server itself refuses the change.
  adminExec(QStringLiteral("alter role %1 set default_transaction_read_only = on").arg(readOnly));
  const struct {
    const QString& role;
    const char* old;
    const char* typedNew;
    QString shown;
  } cases[] = {
      {role, "not-the-old", "new-Pw2", QStringLiteral("Det gamle passordet er feil. Passordet er ikkje endra.")},
      {role, "", "new-Pw2", QStringLiteral("Skriv inn det gamle passordet")},
      {role, "old-Pw1", "", QStringLiteral("Det nye passordet kan ikkje vere tomt")},
      {readOnly, "old-Pw1", "new-Pw2",
       QStringLiteral("Passordet er ikkje endra: cannot execute ALTER ROLE in a read-only transaction")},
  };
  for (const auto& c : cases) {
    auto session = newSessionAs(c.role, QStringLiteral("old-Pw1"));
    ChangePasswordDialog dialog(session.get());
    dialog.show();
    auto* old = dialog.findChild<QLineEdit*>(QStringLiteral("oldPassword"));
    auto* typedNew = dialog.findChild<QLineEdit*>(QStringLiteral("newPassword"));
    auto* verification = dialog.findChild<QLineEdit*>(QStringLiteral("verification"));
    QTest::keyClicks(old, QString::fromUtf8(c.old));
    QTest::keyClicks(typedNew, QString::fromUtf8(c.typedNew));
    QTest::keyClicks(verification, QString::fromUtf8(c.typedNew));
    QTest::keyClick(verification, Qt::Key_Return);
    EXPECT_EQ(dialog.errorText(), c.shown) << c.old << "/" << c.typedNew;
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open for another try";
    EXPECT_EQ(session->logonPassword(), QStringLiteral("old-Pw1"));
    EXPECT_NO_THROW(newSessionAs(c.role, QStringLiteral("old-Pw1"))) << "the old password still holds";
    EXPECT_EQ(session->executeRaw("select 1").rowCount(), 1) << "the session goes on";
    if (&c.role != &readOnly) {
      // The same dialog, used again the right way, changes it.
      old->clear();
      typedNew->clear();
      verification->clear();
      QTest::keyClicks(old, QStringLiteral("old-Pw1"));
      QTest::keyClicks(typedNew, QStringLiteral("new-Pw2"));
      QTest::keyClicks(verification, QStringLiteral("new-Pw2"));
      QTest::keyClick(verification, Qt::Key_Return);
      EXPECT_EQ(dialog.result(), int(QDialog::Accepted)) << dialog.errorText().toStdString();
      EXPECT_EQ(session->logonPassword(), QStringLiteral("new-Pw2"));
      EXPECT_NO_THROW(newSessionAs(c.role, QStringLiteral("new-Pw2")));
      adminExec(QStringLiteral("alter role %1 password 'old-Pw1'").arg(c.role));
    }
  }
}

}  // namespace
