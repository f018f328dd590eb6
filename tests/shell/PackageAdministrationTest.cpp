// The administrator stores a package file that the program ships, from the program's own package
// folder, as a user does it: the program started as the run command starts it, "Moduler .." of
// its administration menu, "Lukk vindu" to the question, the page "Pakker" of the version window,
// "Registrer pakker", the package file picked in the open dialog and the signing key in the next.
// The package's version (the stamp of its file), its compressed file and its viewers are stored,
// and the window lists them. The same file again stores nothing twice; a file without a version
// stamp is refused with the reason, and the window goes on.
//
// The program runs in this process, which lies beside the program, so that the package folder is
// the program's own.
#include "DbTestSupport.h"
#include "L1basis.h"
#include "ProgramHome.h"
#include "OXAF_FDynamicVersionControl.h"
#include "OXAF_UViewerDefinitions.h"
#include "OXA_FileUtils.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryFile>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <gtest/gtest.h>

namespace oxa::test {
namespace {

const QString kService = QStringLiteral("oxa_pakkeadmin");
const QString kPackageFile = QStringLiteral("OXAFellesViewer.so");
const QString kPackageId = kPackageFile.toUpper();

QStringList column(QTableWidget* grid, int c) {
  QStringList values;
  for (int r = 0; r < grid->rowCount(); ++r) values << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
  return values;
}

// The user at the open dialogs: each one that comes up gets the next name put into its name field
// (whole, as pasted: typed key by key it would open the field's completion list) and its Open
// button pressed. The dialogs' captions are kept.
class FileDialogUser : public QObject {
 public:
  FileDialogUser() {
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
    m_timer.start();
  }
  void expect(const QStringList& names) { m_names = names; }
  QStringList asked;
  QStringList left() const { return m_names; }

 private:
  void answer() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || m_busy || dialog == m_last || !dialog->isVisible()) return;
    m_busy = true;
    m_last = dialog;
    asked << dialog->windowTitle();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (m_names.isEmpty() || !name || !open) {
      dialog->reject();
    } else {
      name->setFocus();
      name->setText(m_names.takeFirst());
      // The dialog lays itself out after it shows; the button is pressed once it is there.
      if (waitUntil([&] { return open->isEnabled() && !open->rect().isEmpty(); }, 5000))
        QTest::mouseClick(open, Qt::LeftButton);
      if (dialog->isVisible()) dialog->reject();
    }
    m_busy = false;
  }

  QTimer m_timer;
  QStringList m_names;
  QPointer<QFileDialog> m_last;
  bool m_busy = false;
};

class PackageAdministrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStringLiteral(OXA_TEST_BUILT_IN_SIGNING_KEY).isEmpty() ||
        !QFile::exists(QStringLiteral(OXA_TEST_BUILT_IN_SIGNING_KEY)))
      GTEST_SKIP() << "the program's signing key is the site's, whose private half is not here";
    home.make(kService, QStringLiteral("administrator"));
    // The package as the demo has it: no version of it stored yet.
    forgetVersions();
    m_cleanUp = true;
  }
  void TearDown() override {
    if (m_cleanUp) forgetVersions();
  }
  static void forgetVersions() {
    adminExec(QStringLiteral("delete from oxa_metadata.app__pakke_versjonar where pakke_id = '%1'").arg(kPackageId));
  }

  ProgramHome home;
  bool m_cleanUp = false;
};

// Picks a row of a grid with the mouse.
void clickRow(QTableWidget* grid, int row) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
}

TEST_F(PackageAdministrationTest, TheAdministratorStoresAShippedPackageAndItsViewersFromThePackageFolder) {
  const QDir folder = ProgramFolder();
  const QString packagePath = folder.filePath(kPackageFile);
  ASSERT_TRUE(QFileInfo(packagePath).isFile());
  const qint64 fileVersion = OXA_FileUtils::GetFileVersion64(packagePath);
  ASSERT_GT(fileVersion, 0) << "the shipped package carries its version";
  // A file in the package folder without a version stamp, as an administrator may pick by mistake.
  QTemporaryFile unstamped(folder.filePath(QStringLiteral("OXAUtenVersjonXXXXXX.so")));
  ASSERT_TRUE(unstamped.open());
  unstamped.write("ingen versjon her");
  unstamped.close();
  const QString unstampedName = QFileInfo(unstamped.fileName()).fileName();

  QStringList messages;
  QStringList questions;
  bool windowShown = false;
  // Made once the program has made its application object.
  std::unique_ptr<FileDialogUser> files;
  const auto versionRows = [] {
    return adminValue(QStringLiteral("select count(*) || ' ' || coalesce(string_agg(versjon::text || ' ' || bytes || "
                                     "' ' || (length(bpl) > 0 and signatur is not null)::text, ','), '') "
                                     "from oxa_metadata.app__pakke_versjonar where pakke_id = '%1'")
                          .arg(kPackageId));
  };
  const auto viewers = [] {
    return adminValue(QStringLiteral("select string_agg(v.viewer_id || ' ' || v.prioritet, ',' order by v.viewer_id) "
                                     "from oxa_metadata.app__viewer_pakke p join oxa_metadata.app__viewer v "
                                     "on v.viewer_id = p.viewer_id where p.pakke_id = '%1'")
                          .arg(kPackageId));
  };
  const QString storedOnce = QStringLiteral("1 %1 %2 true").arg(fileVersion).arg(QFileInfo(packagePath).size());

  // What the administrator does in the version window, once it shows.
  const auto administer = [&](TVersionControlDlg& dlg) {
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    windowShown = true;
    QTabBar* tabs = dlg.Pages()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(dlg.Pages()->currentIndex(), 1);
    EXPECT_EQ(QFileInfo(OxaPackageDirectory()).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());
    EXPECT_EQ(dlg.BplDirectoryEdit()->text(), QDir(OxaPackageDirectory()).absolutePath() + u'/');

    // The package file, by its name in the package folder the open dialog starts in, and the key.
    files->expect({kPackageFile, QStringLiteral(OXA_TEST_BUILT_IN_SIGNING_KEY)});
    QTest::mouseClick(dlg.RegisterPackagesButton(), Qt::LeftButton);
    EXPECT_EQ(files->asked, (QStringList{QStringLiteral("Registrer pakker"),
                                         QStringLiteral("Privat nøkkel for signering av nye versjonar")}));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Registrering av moduler er utført")});
    EXPECT_EQ(versionRows(), storedOnce);
    // Its viewer was there before, with the priority the demo gave it, and stays as it was.
    EXPECT_EQ(viewers(), QStringLiteral("TOxaViewHTML 10"));
    // The window lists the package with the version of its file.
    const int row = int(column(dlg.PackagesGrid(), 0).indexOf(kPackageId));
    ASSERT_GE(row, 0) << column(dlg.PackagesGrid(), 0).join(u',').toStdString();
    clickRow(dlg.PackagesGrid(), row);
    EXPECT_EQ(column(dlg.PackageVersionsGrid(), 1), QStringList{OXA_FileUtils::FormatFileVersion(fileVersion)});
    ASSERT_TRUE(dlg.grab().save(artifactDir() + QStringLiteral("/version-control-dialog-package.png")));

    // The same file again: the version is there already and is not stored twice, nor its viewers.
    messages.clear();
    files->asked.clear();
    files->expect({kPackageFile});
    QTest::mouseClick(dlg.RegisterPackagesButton(), Qt::LeftButton);
    EXPECT_EQ(files->asked, QStringList{QStringLiteral("Registrer pakker")}) << "the key is asked for once";
    EXPECT_EQ(messages, QStringList{QStringLiteral("Registrering av moduler er utført")});
    EXPECT_EQ(versionRows(), storedOnce);
    EXPECT_EQ(viewers(), QStringLiteral("TOxaViewHTML 10"));

    // A file without a version stamp: refused with the reason, nothing stored, the window goes on.
    messages.clear();
    files->expect({unstampedName});
    QTest::mouseClick(dlg.RegisterPackagesButton(), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_EQ(messages[0], QStringLiteral("Finner ikke versjonsinformasjon for [%1]").arg(unstamped.fileName()));
    EXPECT_EQ(adminValue(QStringLiteral("select count(*) from oxa_metadata.app__pakke where pakke_id = '%1'")
                             .arg(unstampedName.toUpper())),
              QStringLiteral("0"));
    EXPECT_FALSE(dlg.EditSession()->inTransaction());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.RegisterPackagesButton()->isEnabled());
    QTest::mouseClick(dlg.RefreshButton(), Qt::LeftButton);
    EXPECT_TRUE(column(dlg.PackagesGrid(), 0).contains(kPackageId));
    EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(files->left().isEmpty());
  };

  SetDialogResponder([&](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) {
      messages << box->text();
      d.reject();
    } else if (auto* window = qobject_cast<TVersionControlDlg*>(&d)) {
      administer(*window);
      window->reject();
    } else {
      // "Denne operasjonen vil lukke alle vindu.": the windows may close.
      questions << d.windowTitle();
      for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&Lukk vindu")) {
          b->click();
          break;
        }
    }
  });

  bool checked = false;
  SetMainWindowCheckHook([&](QMainWindow* main) {
    checked = true;
    files = std::make_unique<FileDialogUser>();
    // "Moduler .." of the administration menu, as the user picks it from the menu bar.
    auto* administration = main->findChild<QMenu*>(QStringLiteral("MenuAdministration"));
    auto* modules = main->findChild<QAction*>(QStringLiteral("ActionAdminModules"));
    ASSERT_TRUE(administration && modules);
    ASSERT_TRUE(administration->menuAction()->isVisible()) << "the administrator has the administration menu";
    ASSERT_TRUE(modules->isEnabled());
    QMenuBar* bar = main->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(administration->menuAction()).center());
    ASSERT_TRUE(waitUntil([&] { return administration->isVisible(); })) << "the menu opens";
    const QPoint at = administration->actionGeometry(modules).center();
    QTest::mouseMove(administration, at);
    QTest::mouseClick(administration, Qt::LeftButton, {}, at);
    EXPECT_TRUE(waitUntil([&] { return windowShown && !administration->isVisible(); }));
    files.reset();
  });

  const int exitCode = RunProgramWith({QStringLiteral("oxa"), QStringLiteral("-u"),
                                       QStringLiteral("administrator/@") + kService,
                                       QStringLiteral("--main-window-check")});
  SetMainWindowCheckHook({});
  SetDialogResponder({});
  EXPECT_TRUE(checked) << "the main window came up";
  EXPECT_TRUE(windowShown) << "the version window opened from the menu";
  EXPECT_EQ(questions, QStringList{QStringLiteral("Initialiser fremviserer")});
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
}  // namespace oxa::test
