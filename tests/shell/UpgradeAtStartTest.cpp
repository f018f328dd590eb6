// The start-up's upgrade, as a user meets it: the program logs on, finds a newer signed version of
// itself stored in the database and asks "Oppgradering av applikasjonen". Answered "Oppgrader", it
// fetches the new version into its own file, says that it restarts, starts the restarter and ends
// through its message loop; answered "Avbryt", it leaves its file alone and goes on to its main
// window.
//
// The program that upgrades itself must not be this test binary, which the build made: each case
// runs a copy of it, in a folder of its own, as the program (the child below), and looks at the
// copy's file afterwards.
#include "DbTestSupport.h"
#include "L1basis.h"
#include "OXA_ProgramModules.h"
#include "ProgramHome.h"
#include "VersionControlTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace oxa::test {
namespace {

const char* const kChildAnswer = "OXA_UPGRADE_TEST_ANSWER";

// This binary's file: no application object exists before the program makes its own.
QString ownFile() { return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")); }

// Clicks the button of a dialog whose caption is `text` (with or without its hot-key mark).
bool clickButton(QDialog& dialog, const QString& text) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (QString(button->text()).remove(u'&') != text) continue;
    button->click();
    return true;
  }
  return false;
}

// The program, started as the run command starts it, answering the upgrade question as the
// environment says. It reports on standard output what it was asked and what it did.
TEST(UpgradeAtStartChild, TheProgramAnswersTheUpgradeQuestion) {
  const QString answer = qEnvironmentVariable(kChildAnswer);
  if (answer.isEmpty()) GTEST_SKIP() << "run by UpgradeAtStart as the program";
  ProgramHome home;
  home.make(QStringLiteral("oxa_oppgradering"), QStringLiteral("registrator"));

  QStringList asked;
  SetDialogResponder([&](QDialog& d) {
    asked << d.windowTitle();
    if (d.windowTitle() == u"Oppgradering av applikasjonen") {
      EXPECT_TRUE(clickButton(d, answer)) << "the question offers " << answer.toStdString();
    } else if (d.windowTitle() == u"Omstart") {
      EXPECT_TRUE(clickButton(d, QStringLiteral("OK")));
    } else {
      d.reject();
    }
  });
  qint64 restarter = 0;
  TOxaModuleVersionControl::SetRestartTerminator([&](qint64 pid) {
    restarter = pid;
    EndProgramForRestart();
  });
  bool mainWindow = false;
  SetMainWindowCheckHook([&](QMainWindow*) { mainWindow = true; });

  QList<QByteArray> args = {QFile::encodeName(ownFile()), "-u", "registrator/@oxa_oppgradering", "--main-window-check"};
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = int(args.size());
  const int exitCode = RunProgram(argc, argv.data());
  SetMainWindowCheckHook({});
  TOxaModuleVersionControl::SetRestartTerminator({});
  SetDialogResponder({});
  // The restarter waits for this process to end before it starts the new file: it is stopped
  // here, so that nothing runs after the test.
  if (restarter > 0) ::kill(pid_t(restarter), SIGKILL);

  std::printf("asked=%s\nrestarter=%s\nmainwindow=%s\nexit=%d\n", qPrintable(asked.join(u'|')),
              restarter > 0 ? "yes" : "no", mainWindow ? "yes" : "no", exitCode);
  std::fflush(stdout);
}

struct Case {
  const char* name;
  const char* answer;
  bool upgraded;
  const char* asked;
  const char* restarted;
  const char* reachedMainWindow;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UpgradeAtStart : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsEmpty(kChildAnswer)) GTEST_SKIP() << "the program itself";
    if (QStringLiteral(OXA_TEST_BUILT_IN_SIGNING_KEY).isEmpty() ||
        !QFile::exists(QStringLiteral(OXA_TEST_BUILT_IN_SIGNING_KEY)))
      GTEST_SKIP() << "the program's upgrade key is the site's, whose private half is not here";
    ASSERT_TRUE(m_folder.isValid() && m_stage.isValid());
    // The version control that stores the new version has its progress window: this process, which
    // only starts the program, has an application object while the case runs.
    m_app = std::make_unique<QApplication>(m_argc, m_argv);
    m_name = uniqueName(QStringLiteral("oxastart")).toLower();
    copyExecutable(ownFile(), program());
    m_before = readFile(program());
    // Version 2, signed with the key the program was built to trust, stored under the copy's name.
    copyExecutable(QStringLiteral(OXA_TEST_PROBE_V2), m_stage.filePath(m_name));
    auto session = newSession();
    TOxaModuleVersionControl admin;
    admin.SetApplicationFile(m_stage.filePath(m_name));
    admin.SetSession(session.get());
    admin.SetSigningKeyFile(QStringLiteral(OXA_TEST_BUILT_IN_SIGNING_KEY));
    admin.RegisterApplication();
    session->commit();
  }
  void TearDown() override {
    if (!m_name.isEmpty()) forgetProgram(m_name);
  }

  QString program() const { return m_folder.filePath(m_name); }

  int m_argc = 1;
  char m_arg0[32] = "upgrade-at-start";
  char* m_argv[2] = {m_arg0, nullptr};
  std::unique_ptr<QApplication> m_app;
  QTemporaryDir m_folder;
  QTemporaryDir m_stage;
  QString m_name;
  QByteArray m_before;
};

TEST_P(UpgradeAtStart, TheAnswerDecidesWhetherTheProgramIsReplacedAndRestarted) {
  const Case& c = GetParam();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kChildAnswer), QString::fromLatin1(c.answer));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program(), {QStringLiteral("--gtest_filter=UpgradeAtStartChild.*")});
  ASSERT_TRUE(child.waitForFinished(300000)) << "the program ended";
  const QString out = QString::fromUtf8(child.readAllStandardOutput());
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("asked=") + QString::fromUtf8(c.asked) + u'\n')) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("restarter=") + QLatin1String(c.restarted) + u'\n')) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("mainwindow=") + QLatin1String(c.reachedMainWindow) + u'\n'))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("exit=0\n"))) << out.toStdString();
  if (c.upgraded) {
    EXPECT_EQ(readFile(program()), readFile(QStringLiteral(OXA_TEST_PROBE_V2))) << "the new version is in place";
    EXPECT_EQ(readFile(program() + QStringLiteral(".bak")), m_before) << "the old one is kept beside it";
  } else {
    EXPECT_EQ(readFile(program()), m_before) << "the program's file is untouched";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Program, UpgradeAtStart,
    ::testing::Values(Case{"Oppgrader", "Oppgrader", true, "Oppgradering av applikasjonen|Omstart", "yes", "no"},
                      Case{"Avbryt", "Avbryt", false, "Oppgradering av applikasjonen", "no", "yes"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oxa::test
