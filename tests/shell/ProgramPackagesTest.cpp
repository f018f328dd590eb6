// The program with every viewer package it knows, started as the run command starts it (a logon
// of "user/@service" with the password from the libpq password file) offscreen against the test
// database, through its own start-up (RunProgram): each package file lies in the program's package
// folder, was loaded from there and registered its viewer classes, and a table of each package,
// opened from the explorer with --open and --show-object, shows its focused object in that
// package's viewer. Nothing asks or reports anything on the way.
//
// The program runs in this process, which lies beside the program, so that the package folder is
// the program's own and the test can look at the windows and the package list.
#include "DbTestSupport.h"
#include "ProgramHome.h"
#include "ProgramPackageList.h"
#include "F_NyObjektRedigering.h"
#include "OXAF_UViewerDefinitions.h"
#include "OXAF_UViewerDefinitions_Imp.h"
#include "OXA_DynamicLoadViewers.h"
#include "OXA_FileUtils.h"
#include "OXA_ProgramModules.h"
#include "db/DataSet.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace oxa::test {
namespace {

const QString kService = QStringLiteral("oxa_pakker");

class ProgramPackagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // As the run command sets it up, for the registrar.
    home.make(kService, QStringLiteral("registrator"));
  }
  ProgramHome home;
};

// Every package the program knows is listed above, in the order the program registers them.
TEST_F(ProgramPackagesTest, TheProgramKnowsTheNineteenPackages) {
  QStringList files;
  for (const Package& p : packages()) files << QString::fromLatin1(p.file);
  EXPECT_EQ(OxaKnownPackageFiles(), files);
}

// Every package file in the package folder carries a version stamp that is read from the file
// without loading it: the project's version, and the file's own name as its description and names.
// The module version control stores and compares packages by it.
TEST_F(ProgramPackagesTest, EveryPackageFileCarriesAReadableVersionStamp) {
  QStringList version = QStringLiteral(OXA_TEST_PROJECT_VERSION).split(u'.');
  while (version.size() < 4) version << QStringLiteral("0");
  const QDir folder = ProgramFolder();
  for (const Package& p : packages()) {
    if (!built(p)) continue;
    const QString file = QString::fromLatin1(p.file);
    SCOPED_TRACE(file.toStdString());
    const QString path = folder.filePath(file);
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(OXA_FileUtils::FormatFileVersion(OXA_FileUtils::GetFileVersion64(path)), version.join(u'.'));
    QStringList strings;
    OXA_FileUtils::GetFileVersionStrings(path, strings);
    for (const char* key : {"FileDescription", "InternalName", "OriginalFileName"})
      EXPECT_TRUE(strings.contains(QString::fromLatin1(key) + QStringLiteral(": ") + file))
          << strings.join(u'|').toStdString();
  }
}

TEST_F(ProgramPackagesTest, EveryPackageIsLoadedFromThePackageFolderAndItsTableShowsItsViewer) {
  QStringList arguments = {QStringLiteral("oxa"), QStringLiteral("-u"), QStringLiteral("registrator/@") + kService};
  int tables = 0;
  for (const Package& p : packages())
    if (inExplorer(p)) {
      arguments << QStringLiteral("--open") << QString::fromUtf8(p.path);
      ++tables;
    }
  arguments << QStringLiteral("--show-object") << QStringLiteral("--main-window-check");
  bool checked = false;
  SetMainWindowCheckHook([&](QMainWindow*) {
    checked = true;
    // The packages: each file in the package folder, loaded from it, with its viewer classes.
    const QDir folder(OxaPackageDirectory());
    EXPECT_EQ(QFileInfo(folder.path()).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
    TOxaLoadablePackageList* list = OxaLoadablePackageList();
    ASSERT_NE(list, nullptr);
    for (const Package& p : packages()) {
      const QString file = QString::fromLatin1(p.file);
      SCOPED_TRACE(file.toStdString());
      if (!built(p)) {
        EXPECT_FALSE(folder.exists(file)) << "a package built is opened by the test too";
        continue;
      }
      ASSERT_TRUE(folder.exists(file)) << "in the package folder " << folder.path().toStdString();
      const int index = list->FindByName(file.toUpper());
      ASSERT_GE(index, 0) << "registered";
      TOxaLoadablePackage* package = list->Item(index);
      EXPECT_TRUE(package->IsLoadedFromFile());
      EXPECT_EQ(QFileInfo(package->ModuleFileName()).canonicalFilePath(),
                QFileInfo(folder.filePath(file)).canonicalFilePath());
      const std::shared_ptr<IOXADynamicLoadPackage> loaded = package->GetPackage();
      ASSERT_NE(loaded, nullptr);
      QString names;
      loaded->GetViewerNames(names);
      EXPECT_EQ(names, p.viewers.join(QStringLiteral(", ")));
    }
    int registered = 0;
    for (const Package& p : packages()) registered += built(p) ? 1 : 0;
    EXPECT_EQ(list->Count(), registered);

    // The tables: each window found rows and shows its focused object in its package's viewer.
    const QList<TfrmObjektRedigering*> opened = TfrmObjektRedigering::OpenWindows();
    ASSERT_EQ(opened.size(), tables);
    int i = 0;
    for (const Package& p : packages()) {
      if (!inExplorer(p)) continue;
      TfrmObjektRedigering* w = opened[i++];
      SCOPED_TRACE(std::string(p.file));
      EXPECT_TRUE(w->windowTitle().contains(QString::fromUtf8(p.path).section(u'/', -1)))
          << w->windowTitle().toStdString();
      auto* rows = w->findChild<db::DataSet*>(QStringLiteral("OracleDataSet1"));
      ASSERT_NE(rows, nullptr);
      EXPECT_GT(rows->recordCount(), 0);
      IOXAObjectViewer* viewer = w->GetViewer();
      ASSERT_NE(viewer, nullptr);
      QWidget* control = viewer->GetControl();
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(className(control), QString::fromLatin1(p.shownBy));
      EXPECT_TRUE(control->isVisible());
      EXPECT_GT(control->width(), 100);
      EXPECT_GT(control->height(), 100);
      // The window as the user sees it, to look at.
      QWidget* shown = qobject_cast<QMdiSubWindow*>(w->parentWidget()) ? w->parentWidget() : w;
      shown->grab().save(
          QDir(artifactDir())
              .filePath(QStringLiteral("package_%1.png").arg(QFileInfo(QString::fromLatin1(p.file)).baseName())));
    }
  });
  int exitCode = -1;
  QString errors;
  {
    ErrorOutput output;
    exitCode = RunProgramWith(arguments);
    errors = output.text();
  }
  SetMainWindowCheckHook({});
  EXPECT_TRUE(checked) << "the main window showed what it was asked to";
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(errors.contains(QStringLiteral("dialog:"))) << "no window asks or reports anything:\n"
                                                           << errors.toStdString();
}

}  // namespace
}  // namespace oxa::test
