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

// A package the program knows: its file, the viewer classes it registers (in its order), the
// explorer path of a demo table whose viewer is the package's and the viewer class that shows that
// table's objects. The media groups' full frame shows the photographs' own table. A package
// without a table is only checked as registered; one without viewer classes here is not built.
struct Package {
  const char* file;
  QStringList viewers;
  const char* path;
  const char* shownBy;
};

const std::vector<Package>& packages() {
  static const std::vector<Package> list = {
      {"OXAFellesViewer.so", {"TOxaViewHTML"}, "Datakilder/Eksempel/Ting", "TOxaViewHTML"},
      {"OXATranslationPackage.so", {"TOXATranslationViewer"}, "Datakilder/System/Tekster", "TOXATranslationViewer"},
      {"OXASystemSakPackage.so", {"TOXAV_SystemSak"}, "Datakilder/System/Systemsaker", "TOXAV_SystemSak"},
      {"OXAFelles_Mediagrupper.so",
       {"TfraMediaGruppeEnhet_Enkel", "TfraMediaGruppeEnhet"},
       "Datakilder/Fotosamlinga/Fotografi",
       "TfraMediaGruppeEnhet"},
      {"OXAWEKINFO.so", {"TframeWEKInfoFotoKort"}, "Datakilder/Fotoarkivet/Fotokort", "TframeWEKInfoFotoKort"},
      {"OXAFotoark1.so", {"TOXAVFotoark1"}, "Datakilder/Fotoarkivet/Fotoark/Fotoark", "TOXAVFotoark1"},
      {"OXAKirkesamlingen.so",
       {"TOXAV_Kirkesamlingen_Gjenstand"},
       "Datakilder/Kirkesamlingen/Gjenstander",
       "TOXAV_Kirkesamlingen_Gjenstand"},
      {"OXABygdesamlingen.so",
       {"TOXAV_Bygdesamlingen_Gjenstand"},
       "Datakilder/Bygdesamlingen/Gjenstander",
       "TOXAV_Bygdesamlingen_Gjenstand"},
      {"OXATEKSTILSAMLINGEN.so",
       {"TOXAV_Tekstilsamlingen_Gjenstand"},
       "Datakilder/Tekstilsamlingen/Tekstiler",
       "TOXAV_Tekstilsamlingen_Gjenstand"},
      {"OXAENKELETNOGRAFI.so",
       {"TOXAV_EnkelEtnografi_Gjenstand"},
       "Datakilder/Etnografi/Gjenstander",
       "TOXAV_EnkelEtnografi_Gjenstand"},
      {"OXATOPARK.so", {"TOXAV_Topark_Dokument"}, "Datakilder/Arkivet/Toparkdokument", "TOXAV_Topark_Dokument"},
      {"OXATOPARK2.so", {"TOXAV_ToparkSak"}, "Datakilder/Arkivet/Saksregister/Saker", "TOXAV_ToparkSak"},
      {"OXAMuseumSystemSakPackage.so",
       {"TOXAV_MuseumSystemSak"},
       "Datakilder/System/Museumssystemsaker",
       "TOXAV_MuseumSystemSak"},
      {"OXAOdontologi.so", {"TOXAOdontologiViewer"}, "Datakilder/Odontologi/Objekter", "TOXAOdontologiViewer"},
      {"OXAARKIV.so", {"TOXAV_Arkiv_Dokument"}, "Datakilder/Arkivet/Innskanna dokument", "TOXAV_Arkiv_Dokument"},
      {"OXAKunsthistorie.so",
       {"TframeVerkKunsthistorie"},
       "Datakilder/Kunsthistorie/Verkskort",
       "TframeVerkKunsthistorie"},
      {"OXAKunsthistoriePerson.so",
       {"TOXAV_KunsthistoriePerson"},
       "Datakilder/Kunsthistorie/Register/Person",
       "TOXAV_KunsthistoriePerson"},
      {"OXAKunstsamling.so", {"TOxavKunstsamlingVerk"}, "Datakilder/Kunstsamlingen/Kunstverk", "TOxavKunstsamlingVerk"},
      {"OXAHISTKUNSTSKU.so",
       {"TOxav_HistKunstSku_Verk"},
       "Datakilder/Historisk kunstsamling/Historiske kunstverk",
       "TOxav_HistKunstSku_Verk"},
  };
  return list;
}

bool built(const Package& p) { return !p.viewers.isEmpty(); }
bool inExplorer(const Package& p) { return std::strlen(p.path) > 0; }

// The class name of a viewer frame without its namespace.
QString className(const QObject* object) {
  const QString name = QString::fromLatin1(object->metaObject()->className());
  return name.mid(name.lastIndexOf(u':') + 1);
}

// What the program writes on its error output while it runs (the dialogs it answered itself among
// it), caught in a file.
class ErrorOutput {
 public:
  ErrorOutput() {
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    m_file = m_dir.filePath(QStringLiteral("stderr.txt"));
    const int fd = ::open(m_file.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~ErrorOutput() { restore(); }
  QString text() {
    restore();
    QFile f(m_file);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
  }

 private:
  void restore() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    m_saved = -1;
  }
  QTemporaryDir m_dir;
  QString m_file;
  int m_saved = -1;
};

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
