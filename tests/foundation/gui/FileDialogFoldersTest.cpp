// File dialogs open in the folder last used for the same purpose, else in the user's home, never in
// the folder the program was started from; a folder the caller gives is kept.

#include "BasicsTestSupport.h"
#include "L1basis.h"
#include "L1misc.h"
#include "widgets/FileDialogFolders.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

using namespace oxa;

namespace {

class FileDialogFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("kopier")));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("bilder")));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("gitt")));
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    QSettings(QSettings::UserScope, QStringLiteral("OXA")).remove(QStringLiteral("Software/OXA/FileDialogs"));
  }
  void TearDown() override {
    SetDialogResponder({});
    qputenv("HOME", m_oldHome);
    QSettings(QSettings::UserScope, QStringLiteral("OXA")).remove(QStringLiteral("Software/OXA/FileDialogs"));
  }
  QString in(const QString& folder) const { return QDir::cleanPath(home.filePath(folder)); }

  // Runs a save dialog as the program runs its dialogs: the user types a file name in `folder` and
  // presses Enter, or cancels when no folder is given. Answers the folder the dialog opened in.
  QString save(const QString& caption, const QString& folder, const QString& given = {}) {
    QFileDialog dialog(nullptr, caption, given);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QString openedIn;
    SetDialogResponder([&](QDialog& d) {
      auto* files = qobject_cast<QFileDialog*>(&d);
      ASSERT_NE(files, nullptr);
      openedIn = QDir::cleanPath(files->directory().absolutePath());
      if (folder.isEmpty()) {
        d.reject();
        return;
      }
      files->show();
      auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QDir(folder).filePath(QStringLiteral("kopi %1.jpg").arg(++m_files)));
      QTest::keyClick(name, Qt::Key_Return);
    });
    const int answer = ExecModalDialog(dialog);
    EXPECT_EQ(answer, folder.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted));
    return openedIn;
  }

  QTemporaryDir home;

 private:
  QByteArray m_oldHome;
  int m_files = 0;
};

TEST_F(FileDialogFoldersTest, EachPurposeOpensWhereTheUserLastChoseElseAtHome) {
  struct Step {
    const char* name;
    QString caption;
    QString chosenIn;  // where the user saves; empty: cancels
    QString opensIn;
  };
  const Step steps[] = {
      {"first copy", QStringLiteral("Lagre kopi"), in(QStringLiteral("kopier")), in(QString())},
      {"second copy", QStringLiteral("Lagre kopi"), in(QStringLiteral("bilder")), in(QStringLiteral("kopier"))},
      {"another purpose", QStringLiteral("Rapport til fil"), QString(), in(QString())},
      {"a cancelled dialog keeps nothing", QStringLiteral("Rapport til fil"), QString(), in(QString())},
      {"third copy", QStringLiteral("Lagre kopi"), QString(), in(QStringLiteral("bilder"))},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(save(s.caption, s.chosenIn), s.opensIn);
  }
  // A folder the caller gives is where the dialog opens.
  EXPECT_EQ(save(QStringLiteral("Lagre kopi"), QString(), in(QStringLiteral("gitt"))), in(QStringLiteral("gitt")));
  // The folder is kept for the next start of the program.
  QFileDialog again(nullptr, QStringLiteral("Lagre kopi"));
  again.setAcceptMode(QFileDialog::AcceptSave);
  EXPECT_EQ(widgets::FileDialogFolder(widgets::FileDialogPurpose(again)), in(QStringLiteral("bilder")));
}

// A dialog shown without the program's modal routine (Qt's own static functions, a dialog opened
// modeless) opens in its purpose's folder too, and a kept folder that is gone gives way to home.
TEST_F(FileDialogFoldersTest, ADialogShownAnyWayOpensInItsPurposesFolder) {
  widgets::InstallFileDialogFolders();
  EXPECT_EQ(save(QStringLiteral("Eksport"), in(QStringLiteral("bilder"))), in(QString()));
  // Qt itself would open the next dialog where this one was left.
  EXPECT_EQ(save(QStringLiteral("Lagre kopi"), in(QStringLiteral("kopier"))), in(QString()));
  {
    QFileDialog shown(nullptr, QStringLiteral("Eksport"));
    shown.setOption(QFileDialog::DontUseNativeDialog);
    shown.setAcceptMode(QFileDialog::AcceptSave);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    EXPECT_EQ(QDir::cleanPath(shown.directory().absolutePath()), in(QStringLiteral("bilder")));
  }
  ASSERT_TRUE(QDir(in(QStringLiteral("bilder"))).removeRecursively());
  EXPECT_EQ(save(QStringLiteral("Eksport"), QString()), in(QString())) << "the kept folder is gone";
}

}  // namespace
