#pragma once
// Scanned documents on their way to the archive. A scan arrives as one multi-page TIFF file named
// after its document number (1234.tif). It is split into one uncompressed TIFF file per page, each
// of its kind ("bw" for a page of one bit, "gr" for every other page), in a folder tree by a
// bucket of 250 document numbers; then every page is sent to the media server and registered as a
// media file of the document with its page number, all in one transaction.
//
// The questions (a new document, a document that is there already) are put here and asked by the
// GUI caller, on its thread, before anything is changed; the split and the upload run as a job off it, on a session of
// their own, into a private folder made fresh for the job and removed when it ends, done or not.

#include "oxa_archive_core_export.h"
#include "OXA_DokumentSideData.h"
#include "OXA_Job.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace oxa {

class IOxaDBServices;

// The document number a scan's file name carries: the name without folder and extension, a whole
// positive number (leading zeros allowed). Anything else raises "Forventet å finne dokumentnummer
// i filnavn, men fant: " followed by that name; a file that is no TIFF (.tif, .tiff) is refused too.
OXA_ARCHIVE_CORE_EXPORT int DokNrFraFilnavn(const QString& fileName);

// The bucket folder of a document: its number rounded down to a multiple of 250, at least six
// digits (1234 -> "001000").
OXA_ARCHIVE_CORE_EXPORT QString ToparkBucket(int dokNr);
// Where a page of a document goes below the base folder: base/bucket/kind/kind_doknr_page.tif.
OXA_ARCHIVE_CORE_EXPORT QString ToparkSideFilnavn(const QString& baseFolder, int dokNr, int sideNr, bool erSortHvitt);

// Splits the scan into one file per page below the base folder (folders made as needed, files
// there already overwritten) and adds each page to the list when one is given. With extra
// black-and-white copies, every page that is not black and white is also written as one (the
// threshold 150), under the same page number. Answers the document number. progress gets the
// pages done and their count after each page, in order, on the caller's thread; it may raise to
// stop the split. The pages are split on a few threads: when the split raises, files of pages
// after the last one listed may have been written too: split into a folder of the caller's own,
// removed whole afterwards. A scan with a page whose header claims more than any scan (a side over
// 30,000 pixels, a strip over libtiff's limit) is refused before any page is decoded or written.
OXA_ARCHIVE_CORE_EXPORT int SplitMultiPageTiff(const QString& fileName, bool extraSortHvitt, const QString& baseFolder,
                                               TDokumentSiderData* sider,
                                               const std::function<void(int done, int total)>& progress = {});

// The process strings of the pages' media files: one for black-and-white pages and one for the
// rest. The defaults are the archive's own.
struct OXA_ARCHIVE_CORE_EXPORT TToparkProsess {
  static QString StandardSortHvitt();
  static QString StandardAnnen();
  QString sortHvitt = StandardSortHvitt();
  QString annen = StandardAnnen();
  const QString& For(bool erSortHvitt) const { return erSortHvitt ? sortHvitt : annen; }
};

// What becomes of the document the pages are sent to.
enum class TToparkDokumentValg {
  NyttDokument,  // made, with its first empty logical document
  ErstattSider,  // there already: its stored pages go before the new ones come
};

// Sends split pages to the server on the services' session: creates or empties the document, loads
// the pages and commits, one transaction; on any error rolls that transaction back and raises.
class IToparkFilerTilServer {
 public:
  virtual ~IToparkFilerTilServer() = default;
  virtual void SendTilServer(int dokNr, int mappeId, TToparkDokumentValg valg, const TDokumentSiderData& sider) = 0;
  virtual void SendTilServer_ErstattSider(int dokNr, const TDokumentSiderData& sider) = 0;
};

// What a send to the folder does with the document, with the caller's services: whether the
// document is there and in which folder, and the question the user answers Yes to before the
// send. A document in another folder raises "Dette dokumentet (doknr: N er allerede lagt inn i en
// annen mappe. Operasjon avbrutt."
OXA_ARCHIVE_CORE_EXPORT TToparkDokumentValg ToparkValgForDokument(const std::shared_ptr<IOxaDBServices>& services,
                                                                  int dokNr, int mappeId, QString& sporsmaal);
// The check of a replacement of pages: the document must be there ("Fant ikke mappe for doknr: N").
OXA_ARCHIVE_CORE_EXPORT void ToparkSjekkErstattSider(const std::shared_ptr<IOxaDBServices>& services, int dokNr);

// The job of one scan: split into a private folder, then sent in one transaction on the user's job
// session (TakeJobConnection), then the folder removed. Its failure text says what went wrong, in
// words for the user; it leaves nothing of the document behind on the server.
class OXA_ARCHIVE_CORE_EXPORT TToparkOpplastingJob : public TOxaJob {
  Q_OBJECT
 public:
  // mappeId < 0: replace the pages of an existing document (no question is asked here: the
  // caller has checked it with ToparkSjekkErstattSider).
  TToparkOpplastingJob(const std::shared_ptr<IOxaDBServices>& services, int tabellId, const QString& fileName,
                       int mappeId, TToparkDokumentValg valg, const TToparkProsess& prosess = {},
                       QObject* parent = nullptr);
  ~TToparkOpplastingJob() override;
  int DokNr() const { return m_dokNr; }
  // The private folder of the split pages while the job runs (empty before).
  QString MidlertidigMappe() const;
  // The server paths the media server gave for the pages so far (for the trace and the log).
  QStringList TjenerStier() const;
  // Called on the job's thread after each page is registered, with its number and the job's own
  // services (a trace, or a test that needs the job's session).
  std::function<void(int sideNr, IOxaDBServices& services)> EtterSide;
  // Called on the job's thread after the last page, before the commit, in the upload's own
  // transaction, with the job's services; what it raises rolls the whole document back.
  std::function<void(IOxaDBServices& services)> FoerCommit;

 protected:
  void run() override;

 private:
  std::shared_ptr<IOxaDBServices> m_services;
  int m_tabellId;
  QString m_fileName;
  int m_dokNr;
  int m_mappeId;
  TToparkDokumentValg m_valg;
  TToparkProsess m_prosess;
  mutable std::mutex m_mutex;
  QString m_tempPath;
  QStringList m_tjenerStier;
};

}  // namespace oxa
