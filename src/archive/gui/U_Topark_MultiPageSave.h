#pragma once
// All pages of a scanned document saved as one multi-page TIFF file, or printed, with the stored
// version of each page that a version filter chooses. The pages are read from the media schema in
// page order and each is decoded by what its bytes are (a TIFF scan, a JPEG display copy).
//
// The work is a job (OXA_Job.h) on the caller's session, off the GUI thread, with progress and a
// stop. A file is written under a temporary name beside the chosen one and takes that name only
// when it is whole: a failure or a stop leaves no file, and a file that was there stays as it was.
// A document without pages (in the chosen versions) writes and prints nothing and says so.
//
// For the document viewers: offer ToparkVersjonsfiltre() in the page-version choice (its first
// entry selected); "Alle sider" (save) asks for the file (ToparkTiffFilter(), default suffix
// "tif") and calls LagreAlleSider; "Alle sider" (print) calls SkrivUtAlleSider. Both start the job
// and return at once; the job's progress window tells the user of its end and its failure.

#include "oxa_archive_gui_export.h"
#include "OXA_Job.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <mutex>

class QImage;
class QPrinter;
class QWidget;

namespace oxa {

class IOxaDBServices;
class TOxaMetaData_Table;

// 0 every stored version of each page, 1 the display version of each page, 2 only the
// black-and-white versions.
enum TToparkVersjonsfilter : int { vfAlleVersjoner = 0, vfDefaultVersjon = 1, vfSortHvitt = 2 };

// The choice of the viewers, in their order: ("Default versjon av sidene", 1), ("Alle versjoner
// av sidene", 0), ("Alle sort-hvitt versjoner", 2).
OXA_ARCHIVE_GUI_EXPORT QList<QPair<QString, int>> ToparkVersjonsfiltre();
// The file filter of the save dialog: "TIFF Bitmap (TIF) (*.tif)".
QString ToparkTiffFilter();

// One stored version of a page: its media file (0 when the page has none to give), its page
// number and its file format.
struct TToparkSide {
  qint64 bildeId = 0;
  int sideNr = 0;
  QString format;
};

// The versions the filter chooses, by page number (ascending or descending) and within a page by
// format. Another filter than 0, 1 or 2 raises the assertion "Ukjent versjonsfilter".
OXA_ARCHIVE_GUI_EXPORT QList<TToparkSide> ToparkSider(const std::shared_ptr<IOxaDBServices>& services, int tabellId,
                                                      int dokNr, int filter, bool stigende = true);

// The load of the pages, handing each decoded page to the operation of the subclass.
class OXA_ARCHIVE_GUI_EXPORT TToparkMultiPageJob : public TOxaJob {
  Q_OBJECT
 public:
  ~TToparkMultiPageJob() override;
  int DokNr() const { return m_dokNr; }
  // The pages handed over so far.
  int Sider() const;
  // Page numbers listed without a stored version ("Manglende (default?) faksimile for side.").
  QList<int> ManglendeSider() const;
  // Called on the job's thread after each page is handed over (its index from 0 and the page);
  // it may raise to stop the job as a failure.
  std::function<void(int index, const TToparkSide& side)> EtterSide;

 protected:
  // The pages are read on the services' session, from the job's thread.
  TToparkMultiPageJob(const std::shared_ptr<IOxaDBServices>& services, int tabellId, int dokNr, int filter,
                      QObject* parent);
  void run() override;
  // Before the first page, with their number (> 0).
  virtual void Begynn(int antall) = 0;
  // Each page in turn, index counting from 0.
  virtual void Execute(int index, const QImage& side) = 0;
  // After the last page: the work is whole.
  virtual void Avslutt() = 0;
  // The failure text of a document without pages.
  virtual QString IngenSiderTekst() const = 0;

 private:
  std::shared_ptr<IOxaDBServices> m_services;
  int m_tabellId;
  int m_dokNr;
  int m_filter;
  mutable std::mutex m_mutex;
  int m_sider = 0;
  QList<int> m_manglende;
};

// Saves the pages, in ascending page order, as one multi-page TIFF file.
class OXA_ARCHIVE_GUI_EXPORT TToparkMultiPageOperation_Save final : public TToparkMultiPageJob {
  Q_OBJECT
 public:
  TToparkMultiPageOperation_Save(const std::shared_ptr<IOxaDBServices>& services, int tabellId, int dokNr, int filter,
                                 const QString& fileName, QObject* parent = nullptr);
  ~TToparkMultiPageOperation_Save() override;
  const QString& FileName() const { return m_fileName; }

 protected:
  void Begynn(int antall) override;
  void Execute(int index, const QImage& side) override;
  void Avslutt() override;
  QString IngenSiderTekst() const override;

 private:
  struct Writer;
  QString m_fileName;
  std::unique_ptr<Writer> m_writer;
};

// Prints the pages, in ascending page order, as one print job: each page centred and fitted
// within margins of one inch. A printer given by pointer must outlive the job; one handed over
// goes with the job.
class OXA_ARCHIVE_GUI_EXPORT TToparkMultiPageOperation_Print final : public TToparkMultiPageJob {
  Q_OBJECT
 public:
  TToparkMultiPageOperation_Print(const std::shared_ptr<IOxaDBServices>& services, int tabellId, int dokNr, int filter,
                                  QPrinter* printer, QObject* parent = nullptr);
  TToparkMultiPageOperation_Print(const std::shared_ptr<IOxaDBServices>& services, int tabellId, int dokNr, int filter,
                                  std::unique_ptr<QPrinter> printer, QObject* parent = nullptr);
  ~TToparkMultiPageOperation_Print() override;

 protected:
  void Begynn(int antall) override;
  void Execute(int index, const QImage& side) override;
  void Avslutt() override;
  QString IngenSiderTekst() const override;

 private:
  struct Painter;
  // Before the painter: the painter ends on the printer before the printer goes.
  std::unique_ptr<QPrinter> m_ownPrinter;
  QPrinter* m_printer;
  std::unique_ptr<Painter> m_painter;
};

// Told whether the job was done (false when it failed or was stopped).
using TToparkSideJobbFerdig = std::function<void(bool utfort)>;

// Starts the job behind a progress window and returns at once. "Avbryt", Esc and the window's close
// button ask the job to stop after the page it is at; the window stays up, application-modal, until
// the job has ended, so that the viewer is neither closed nor started again meanwhile. At the end
// the window closes, the user is told of pages without a version and of a failure, and ferdig
// learns the result. The window holds the job (which must have no parent) and is a child of
// parent: a parent that goes while the job runs stops the job and waits for it, and ferdig is not
// called.
OXA_ARCHIVE_GUI_EXPORT void ToparkStartSideJobb(std::unique_ptr<TToparkMultiPageJob> job, const QString& tekst,
                                                QWidget* parent = nullptr, TToparkSideJobbFerdig ferdig = {});

// Starts the save of all pages of the document in the filter's versions to the file; ferdig learns
// whether it was written.
void LagreAlleSider(const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table, int dokNr, int filter,
                    const QString& fileName, QWidget* parent = nullptr, TToparkSideJobbFerdig ferdig = {});
// Starts the print of all pages of the document in the filter's versions on the printer (the
// default printer when none is given); ferdig learns whether they were printed.
void SkrivUtAlleSider(const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table, int dokNr, int filter,
                      std::unique_ptr<QPrinter> printer = {}, QWidget* parent = nullptr,
                      TToparkSideJobbFerdig ferdig = {});

}  // namespace oxa
