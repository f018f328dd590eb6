#include "U_Topark_MultiPageSave.h"

#include "D_ImageLoader.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaData.h"
#include "OXA_MetaDataModel.h"
#include "U_ToparkTiff.h"
#include "db/Query.h"
#include "db/Session.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryFile>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>

#include <tiffio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace oxa {

namespace {

QString messageOf(const std::exception& e) {
  if (auto* x = dynamic_cast<const Exception*>(&e)) return x->message();
  return QString::fromLocal8Bit(e.what());
}

}  // namespace

QList<QPair<QString, int>> ToparkVersjonsfiltre() {
  return {{QStringLiteral("Default versjon av sidene"), vfDefaultVersjon},
          {QStringLiteral("Alle versjoner av sidene"), vfAlleVersjoner},
          {QStringLiteral("Alle sort-hvitt versjoner"), vfSortHvitt}};
}

QString ToparkTiffFilter() { return QStringLiteral("TIFF Bitmap (TIF) (*.tif)"); }

QList<TToparkSide> ToparkSider(const std::shared_ptr<IOxaDBServices>& services, int tabellId, int dokNr, int filter,
                               bool stigende) {
  OXA_ASSERT(services != nullptr);
  if (filter != vfAlleVersjoner && filter != vfDefaultVersjon && filter != vfSortHvitt)
    RaiseAssertion(QStringLiteral("Ukjent versjonsfilter"), __FILE__, __LINE__);
  db::Query q(MustGetDBSession(services.get()));
  // The archive's schema is the session's current one.
  q.setSql(
      QStringLiteral("select bildeid, sidenr, format from dokument_sider(:tabell_id, :doknr, :filter, :stigende)"));
  q.declareVariable(QStringLiteral("tabell_id"), db::DataType::Integer);
  q.declareVariable(QStringLiteral("doknr"), db::DataType::Integer);
  q.declareVariable(QStringLiteral("filter"), db::DataType::Integer);
  q.declareVariable(QStringLiteral("stigende"), db::DataType::Boolean);
  q.setVariable(QStringLiteral("tabell_id"), tabellId);
  q.setVariable(QStringLiteral("doknr"), dokNr);
  q.setVariable(QStringLiteral("filter"), filter);
  q.setVariable(QStringLiteral("stigende"), stigende);
  q.execute();
  QList<TToparkSide> sider;
  for (; !q.eof(); q.next())
    sider.append({q.fieldIsNull(0) ? 0 : q.fieldAsInteger(0), int(q.fieldAsInteger(1)), q.fieldAsString(2)});
  return sider;
}

// ---- The load ------------------------------------------------------------------------------------

TToparkMultiPageJob::TToparkMultiPageJob(const std::shared_ptr<IOxaDBServices>& services, int tabellId, int dokNr,
                                         int filter, QObject* parent)
    : TOxaJob(parent), m_tabellId(tabellId), m_dokNr(dokNr), m_filter(filter) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(tabellId > 0);
  if (filter != vfAlleVersjoner && filter != vfDefaultVersjon && filter != vfSortHvitt)
    RaiseAssertion(QStringLiteral("Ukjent versjonsfilter"), __FILE__, __LINE__);
  // The window's own session: the session serialises the job's statements with the window's,
  // and the job only reads, so the window's transaction, if it has one, stays as it was. A session
  // of the job's own would cost a logon for every save, and a server process that has not read
  // the pages yet, which the server is slow to give them to the first time.
  m_services = services;
}

TToparkMultiPageJob::~TToparkMultiPageJob() { stopWork(); }

int TToparkMultiPageJob::Sider() const {
  std::lock_guard lock(m_mutex);
  return m_sider;
}

QList<int> TToparkMultiPageJob::ManglendeSider() const {
  std::lock_guard lock(m_mutex);
  return m_manglende;
}

void TToparkMultiPageJob::run() {
  setStatus(QStringLiteral("Finner sidene til dokument %1").arg(m_dokNr));
  // Ascending: the file and the print both start with the lowest page, and each page is written
  // once, after the one before it.
  const QList<TToparkSide> sider = ToparkSider(m_services, m_tabellId, m_dokNr, m_filter, true);
  QList<TToparkSide> medBilde;
  for (const TToparkSide& side : sider) {
    if (side.bildeId > 0) {
      medBilde.append(side);
    } else {
      std::lock_guard lock(m_mutex);
      m_manglende.append(side.sideNr);
    }
  }
  if (medBilde.isEmpty()) throw Exception(IngenSiderTekst());
  db::Query q(MustGetDBSession(m_services.get()));
  q.setSql(QStringLiteral("select case when coalesce(getsourcename(mf.bilde), '') = '' then getcontent(mf.bilde) "
                          "else getbfile(mf.bilde) end content from oxa_felles.media_fil mf "
                          "where mediafil_id = :mediafil_id"));
  q.declareVariable(QStringLiteral("mediafil_id"), db::DataType::Integer);
  // A page's bytes in binary: as text they come twice their size, and are unescaped again here.
  q.setBinaryResults(true);
  Begynn(int(medBilde.size()));
  for (int i = 0; i < medBilde.size(); ++i) {
    checkCancelled();
    const TToparkSide& side = medBilde.at(i);
    setStatus(QStringLiteral("Side %1 av %2").arg(i + 1).arg(medBilde.size()));
    q.setVariable(QStringLiteral("mediafil_id"), side.bildeId);
    q.execute();
    if (q.eof() || q.fieldIsNull(0))
      throw Exception(QStringLiteral("Side %1 har ikke noe bilde (mediafil %2).").arg(side.sideNr).arg(side.bildeId));
    QImage bilde;
    try {
      // By what the bytes are: a scan in TIFF, a display copy in JPEG.
      bilde = DecodePicture(q.fieldAsBytes(0));
    } catch (const std::exception& e) {
      throw Exception(QStringLiteral("Side %1 kan ikke leses: %2").arg(side.sideNr).arg(messageOf(e)));
    }
    q.close();
    Execute(i, bilde);
    {
      std::lock_guard lock(m_mutex);
      m_sider = i + 1;
    }
    if (EtterSide) EtterSide(i, side);
    setProgress(i + 1, medBilde.size());
  }
  checkCancelled();
  Avslutt();
}

// ---- Save ----------------------------------------------------------------------------------------

// The multi-page TIFF file, written through libtiff into a file that takes its name only when
// committed whole.
struct TToparkMultiPageOperation_Save::Writer {
  // Beside the chosen file, so that the rename at the end stays on one file system and replaces
  // the chosen file in one step. libtiff reads back what it wrote while it links its pages.
  QString target;
  QTemporaryFile file;
  TIFF* tiff = nullptr;
  TToparkTiffMeldinger meldinger;

  explicit Writer(const QString& name)
      : target(name),
        file(QFileInfo(name).absoluteDir().filePath(QStringLiteral(".%1-XXXXXX").arg(QFileInfo(name).fileName()))) {
    file.setAutoRemove(true);
  }
  ~Writer() {
    if (tiff) TIFFClose(tiff);
    // Not renamed: the temporary file goes, the chosen name keeps what it had.
  }
  [[noreturn]] void fail(const QString& what) const { throw Exception(meldinger.Melding(what, target)); }

  static tmsize_t read(thandle_t h, void* buf, tmsize_t n) {
    return static_cast<Writer*>(h)->file.read(static_cast<char*>(buf), n);
  }
  static tmsize_t write(thandle_t h, void* buf, tmsize_t n) {
    auto* self = static_cast<Writer*>(h);
    const qint64 written = self->file.write(static_cast<const char*>(buf), n);
    // At once, while the system's error number still says why.
    if (written != n) self->meldinger.NoterSkrivefeil(self->file);
    return tmsize_t(written);
  }
  static toff_t seek(thandle_t h, toff_t off, int whence) {
    auto* self = static_cast<Writer*>(h);
    QTemporaryFile& f = self->file;
    qint64 pos = qint64(off);
    if (whence == SEEK_CUR) pos += f.pos();
    else if (whence == SEEK_END) pos += f.size();
    if (pos > f.size()) {
      // libtiff may seek past the end before it writes: the gap is filled.
      const qint64 end = f.size();
      f.seek(end);
      if (f.write(QByteArray(int(pos - end), '\0')) != pos - end) {
        self->meldinger.NoterSkrivefeil(f);
        return toff_t(-1);
      }
    }
    return f.seek(pos) ? toff_t(pos) : toff_t(-1);
  }
  static int close(thandle_t) { return 0; }
  static toff_t size(thandle_t h) { return toff_t(static_cast<Writer*>(h)->file.size()); }
  static int map(thandle_t, void**, toff_t*) { return 0; }
  static void unmap(thandle_t, void*, toff_t) {}

  void open() {
    if (!file.open()) {
      meldinger.NoterSkrivefeil(file);
      fail(QStringLiteral("Kan ikke skrive"));
    }
    TIFFOpenOptions* options = meldinger.Valg();
    tiff = TIFFClientOpenExt(QFile::encodeName(file.fileName()).constData(), "w", this, &Writer::read, &Writer::write,
                             &Writer::seek, &Writer::close, &Writer::size, &Writer::map, &Writer::unmap, options);
    TIFFOpenOptionsFree(options);
    if (!tiff) fail(QStringLiteral("Kan ikke skrive"));
  }

  void page(const QImage& source, int index, int count) {
    // The page keeps its kind: black and white as one bit, grey as grey, colour as colour.
    QImage image;
    uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
    if (source.depth() == 1) {
      image = source.convertToFormat(QImage::Format_Mono);
      bits = 1;
      photometric = qGray(image.color(1)) > qGray(image.color(0)) ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE;
    } else if (source.isGrayscale()) {
      image = source.convertToFormat(QImage::Format_Grayscale8);
    } else {
      image = source.convertToFormat(QImage::Format_RGB888);
      samples = 3;
      photometric = PHOTOMETRIC_RGB;
    }
    const uint32_t w = uint32_t(image.width()), h = uint32_t(image.height());
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(index), uint16_t(count));
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
      TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(image.dotsPerMeterX() * 0.0254));
      TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(image.dotsPerMeterY() * 0.0254));
      TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    }
    const size_t rowBytes = (size_t(w) * bits * samples + 7) / 8;
    // The page as one strip, row after row without the picture's padding.
    std::vector<uint8_t> strip(rowBytes * h);
    for (uint32_t y = 0; y < h; ++y)
      std::copy_n(image.constScanLine(int(y)), rowBytes, strip.begin() + ptrdiff_t(rowBytes * y));
    if (TIFFWriteEncodedStrip(tiff, 0, strip.data(), tmsize_t(strip.size())) < 0)
      fail(QStringLiteral("Kan ikke skrive"));
    if (!TIFFWriteDirectory(tiff)) fail(QStringLiteral("Kan ikke skrive"));
  }

  void commit() {
    TIFF* t = tiff;
    tiff = nullptr;
    TIFFClose(t);
    if (!meldinger.Feil().isEmpty()) fail(QStringLiteral("Kan ikke skrive"));
    if (!file.flush()) {
      meldinger.NoterSkrivefeil(file);
      fail(QStringLiteral("Kan ikke lagre"));
    }
    // A file for the user as any other of theirs, not a private temporary one.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
      const int e = errno;
      meldinger.NoterSkrivefeil(QString::fromLocal8Bit(std::strerror(e)), e == ENOSPC || e == EDQUOT);
      fail(QStringLiteral("Kan ikke lagre"));
    }
    file.setAutoRemove(false);
  }
};

TToparkMultiPageOperation_Save::TToparkMultiPageOperation_Save(const std::shared_ptr<IOxaDBServices>& services,
                                                               int tabellId, int dokNr, int filter,
                                                               const QString& fileName, QObject* parent)
    : TToparkMultiPageJob(services, tabellId, dokNr, filter, parent), m_fileName(fileName) {
  OXA_ASSERT(!fileName.isEmpty());
}

TToparkMultiPageOperation_Save::~TToparkMultiPageOperation_Save() { stopWork(); }

void TToparkMultiPageOperation_Save::Begynn(int antall) {
  Q_UNUSED(antall);
  m_writer = std::make_unique<Writer>(m_fileName);
  m_writer->open();
}

void TToparkMultiPageOperation_Save::Execute(int index, const QImage& side) {
  OXA_ASSERT(m_writer != nullptr);
  m_writer->page(side, index, 0);
}

void TToparkMultiPageOperation_Save::Avslutt() {
  OXA_ASSERT(m_writer != nullptr);
  m_writer->commit();
  m_writer.reset();
}

QString TToparkMultiPageOperation_Save::IngenSiderTekst() const {
  return QStringLiteral("Dokument %1 har ingen sider å lagre i den valgte versjonen. Ingen fil er skrevet.")
      .arg(DokNr());
}

// ---- Print ---------------------------------------------------------------------------------------

struct TToparkMultiPageOperation_Print::Painter {
  QPainter painter;
};

TToparkMultiPageOperation_Print::TToparkMultiPageOperation_Print(const std::shared_ptr<IOxaDBServices>& services,
                                                                 int tabellId, int dokNr, int filter, QPrinter* printer,
                                                                 QObject* parent)
    : TToparkMultiPageJob(services, tabellId, dokNr, filter, parent), m_printer(printer) {
  OXA_ASSERT(printer != nullptr);
}

TToparkMultiPageOperation_Print::TToparkMultiPageOperation_Print(const std::shared_ptr<IOxaDBServices>& services,
                                                                 int tabellId, int dokNr, int filter,
                                                                 std::unique_ptr<QPrinter> printer, QObject* parent)
    : TToparkMultiPageJob(services, tabellId, dokNr, filter, parent),
      m_ownPrinter(std::move(printer)),
      m_printer(m_ownPrinter.get()) {
  OXA_ASSERT(m_printer != nullptr);
}

TToparkMultiPageOperation_Print::~TToparkMultiPageOperation_Print() {
  stopWork();
  // A job that stopped half way abandons what it had sent.
  if (m_painter && m_painter->painter.isActive()) {
    m_printer->abort();
    m_painter->painter.end();
  }
}

void TToparkMultiPageOperation_Print::Begynn(int antall) {
  Q_UNUSED(antall);
  m_printer->setPageMargins(QMarginsF(1, 1, 1, 1), QPageLayout::Inch);
  m_printer->setDocName(QStringLiteral("Dokument %1").arg(DokNr()));
  m_painter = std::make_unique<Painter>();
  if (!m_painter->painter.begin(m_printer)) throw Exception(QStringLiteral("Kan ikke starte utskriften."));
}

void TToparkMultiPageOperation_Print::Execute(int index, const QImage& side) {
  QPainter& p = m_painter->painter;
  if (index > 0 && !m_printer->newPage()) throw Exception(QStringLiteral("Kan ikke starte en ny side i utskriften."));
  // Fitted within the margins, centred both ways; no gamma correction.
  const QRectF area = m_printer->pageLayout().paintRectPixels(m_printer->resolution());
  const QRectF within(0, 0, area.width(), area.height());
  QSizeF size = QSizeF(side.size()).scaled(within.size(), Qt::KeepAspectRatio);
  const QRectF target(within.center().x() - size.width() / 2, within.center().y() - size.height() / 2, size.width(),
                      size.height());
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.drawImage(target, side);
}

void TToparkMultiPageOperation_Print::Avslutt() {
  if (!m_painter->painter.end()) throw Exception(QStringLiteral("Utskriften kunne ikke fullføres."));
  m_painter.reset();
}

QString TToparkMultiPageOperation_Print::IngenSiderTekst() const {
  return QStringLiteral("Dokument %1 har ingen sider å skrive ut i den valgte versjonen.").arg(DokNr());
}

// ---- For the viewers ----------------------------------------------------------------------------

namespace {

// The progress window of a run of a page job. It holds the job, and the printer the job may hold,
// until the job has ended: a parent that goes while the job runs takes the window with it, and the
// job is stopped and waited for before anything it uses goes.
class SideJobbVindu final : public QProgressDialog {
 public:
  SideJobbVindu(std::unique_ptr<TToparkMultiPageJob> job, const QString& tekst, QWidget* parent,
                TToparkSideJobbFerdig ferdig)
      : QProgressDialog(tekst, QStringLiteral("Avbryt"), 0, 0, parent),
        m_job(std::move(job)),
        m_ferdig(std::move(ferdig)),
        m_parent(parent),
        m_hadParent(parent != nullptr) {
    setObjectName(QStringLiteral("ToparkSiderProgress"));
    // Keeps the program's other windows blocked while the job runs: the viewer that started it is
    // not closed under it, nor started again.
    setWindowModality(Qt::ApplicationModal);
    setMinimumDuration(500);
    setAutoClose(false);
    setAutoReset(false);
    TToparkMultiPageJob* job_ = m_job.get();
    connect(job_, &TOxaJob::progressChanged, this, [this](qint64 done, qint64 total) {
      setMaximum(int(total));
      setValue(int(done));
    });
    connect(job_, &TOxaJob::statusChanged, this, [this](const QString& status) {
      if (!m_job->isCancelled()) setLabelText(status);
    });
    // "Avbryt" asks the job to stop after the page it is at; the window stays up until it has.
    disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
    connect(this, &QProgressDialog::canceled, this, [this] { stopp(); });
    connect(job_, &TOxaJob::finished, this, [this] { jobbSlutt(); });
  }
  ~SideJobbVindu() override {
    // Stops the job and waits for it, here and not as a member: the window's children, and the
    // printer the job draws on, must still be there while its work ends.
    m_job.reset();
  }
  void start() { m_job->start(); }

 protected:
  // Esc and the window's close button stop as "Avbryt" does, and the window stays.
  void reject() override {
    if (m_job->isRunning()) {
      stopp();
      return;
    }
    QProgressDialog::reject();
  }

 private:
  void stopp() {
    if (!m_job->isRunning()) return;
    m_job->cancel();
    setLabelText(QStringLiteral("Avbryter etter siden som behandles nå ..."));
    if (auto* button = findChild<QPushButton*>()) button->setEnabled(false);
  }
  void jobbSlutt() {
    hide();
    // A job that ended before the window was due to show: it does not show later.
    reset();
    // The messages below wait for the user: a parent closed meanwhile no longer takes the window,
    // which is still in use here, with it.
    setParent(nullptr);
    for (int side : m_job->ManglendeSider()) {
      Q_UNUSED(side);
      PresentMessage(TL1MessageKind::Warning, QStringLiteral("Manglende (default?) faksimile for side."));
    }
    if (m_job->result() == TOxaJob::Result::Failed) PresentMessage(TL1MessageKind::Error, m_job->errorText());
    // Not to a caller whose window is gone.
    if (m_ferdig && (!m_hadParent || m_parent)) m_ferdig(m_job->result() == TOxaJob::Result::Done);
    deleteLater();
  }

  std::unique_ptr<TToparkMultiPageJob> m_job;
  TToparkSideJobbFerdig m_ferdig;
  QPointer<QWidget> m_parent;
  bool m_hadParent;
};

}  // namespace

void ToparkStartSideJobb(std::unique_ptr<TToparkMultiPageJob> job, const QString& tekst, QWidget* parent,
                         TToparkSideJobbFerdig ferdig) {
  OXA_ASSERT(job != nullptr);
  // The window deletes the job; a parent of the job's own would delete it a second time.
  OXA_ASSERT(job->parent() == nullptr);
  auto* vindu = new SideJobbVindu(std::move(job), tekst, parent, std::move(ferdig));
  vindu->start();
}

void LagreAlleSider(const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table, int dokNr, int filter,
                    const QString& fileName, QWidget* parent, TToparkSideJobbFerdig ferdig) {
  OXA_ASSERT(table != nullptr);
  ToparkStartSideJobb(std::make_unique<TToparkMultiPageOperation_Save>(services, table->TABELL_ID(), dokNr, filter,
                                                                       fileName),
                      QStringLiteral("Lagrer sidene til %1").arg(QFileInfo(fileName).fileName()), parent,
                      std::move(ferdig));
}

void SkrivUtAlleSider(const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table, int dokNr, int filter,
                      std::unique_ptr<QPrinter> printer, QWidget* parent, TToparkSideJobbFerdig ferdig) {
  OXA_ASSERT(table != nullptr);
  if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // The job holds the printer: the print goes on after this call has returned.
  ToparkStartSideJobb(std::make_unique<TToparkMultiPageOperation_Print>(services, table->TABELL_ID(), dokNr, filter,
                                                                        std::move(printer)),
                      QStringLiteral("Skriver ut dokument %1").arg(dokNr), parent, std::move(ferdig));
}

}  // namespace oxa
