#pragma once
// The viewer packages the program knows, each with a demo table that shows its viewer, and what
// the program writes on its error output while it runs: shared by the tests that run the program
// with every package.

#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace oxa::test {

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

inline const std::vector<Package>& packages() {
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

inline bool built(const Package& p) { return !p.viewers.isEmpty(); }
inline bool inExplorer(const Package& p) { return std::strlen(p.path) > 0; }

// The class name of a viewer frame without its namespace.
inline QString className(const QObject* object) {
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

}  // namespace oxa::test
