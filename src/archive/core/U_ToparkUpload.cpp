#include "U_ToparkUpload.h"

#include "OXA_Basis.h"
#include "U_ToparkTiff.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <tiffio.h>

#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace oxa {

int DokNrFraFilnavn(const QString& fileName) {
  const QFileInfo info(fileName);
  const QString name = info.completeBaseName();
  const QString suffix = info.suffix().toLower();
  if (suffix != u"tif" && suffix != u"tiff")
    throw Exception(QStringLiteral("Forventet en TIFF-fil (.tif eller .tiff), men fant: ") + info.fileName());
  // Only a whole positive number: no sign, no letters, nothing after it.
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
  const int number = digits.match(name).hasMatch() ? name.toInt() : 0;
  if (number <= 0) throw Exception(QStringLiteral("Forventet å finne dokumentnummer i filnavn, men fant: ") + name);
  return number;
}

QString ToparkBucket(int dokNr) { return QStringLiteral("%1").arg(dokNr / 250 * 250, 6, 10, QLatin1Char('0')); }

QString ToparkSideFilnavn(const QString& baseFolder, int dokNr, int sideNr, bool erSortHvitt) {
  const QString kind = erSortHvitt ? QStringLiteral("bw") : QStringLiteral("gr");
  return QDir(baseFolder)
      .filePath(QStringLiteral("%1/%2/%2_%3_%4.tif").arg(ToparkBucket(dokNr), kind).arg(dokNr).arg(sideNr));
}

QString TToparkProsess::StandardSortHvitt() {
  return QStringLiteral(
      " <IMAGE type=\"Digital_kopi\" rec_process=\"1\" er_digital_master=\"1\" subpath=\"orig\" "
      "default=\"1\" hardware=\"\" settings=\"\" software=\"\" ignore_extra_processing=\"1\"></IMAGE>");
}

QString TToparkProsess::StandardAnnen() {
  return QStringLiteral(" <IMAGE type=\"Digital_kopi\" rec_process=\"1\" er_digital_master=\"1\" subpath=\"orig\" "
                        "default=\"1\" hardware=\"\" settings=\"\" software=\"\"></IMAGE>");
}

namespace {

// A page file being written, through a buffer of its own. libtiff writes each strip with a seek
// and a write of its own, and a scan has its pages in strips of a few rows: without the buffer a
// page of some megabytes costs a couple of hundred calls to the system.
class PageSink {
 public:
  // The buffer is the thread's own, kept from one page to the next: a fresh megabyte for every page
  // would be mapped, faulted in and unmapped again each time.
  PageSink(const QString& path, TToparkTiffMeldinger& meldinger)
      : m_file(path), m_buffer(threadBuffer()), m_meldinger(meldinger) {
    m_buffer.clear();
  }
  ~PageSink() { m_buffer.clear(); }
  PageSink(const PageSink&) = delete;
  PageSink& operator=(const PageSink&) = delete;
  bool open() {
    if (m_file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) return true;
    return fail();
  }
  bool failed() const { return m_failed; }

  // libtiff's procedures for a file of its own.
  static tmsize_t read(thandle_t h, void* data, tmsize_t n) {
    auto* self = static_cast<PageSink*>(h);
    if (!self->flush() || !self->m_file.seek(self->m_pos)) return -1;
    const qint64 got = self->m_file.read(static_cast<char*>(data), n);
    if (got > 0) self->m_pos += got;
    return tmsize_t(got);
  }
  static tmsize_t write(thandle_t h, void* data, tmsize_t n) {
    auto* self = static_cast<PageSink*>(h);
    return self->put(static_cast<const char*>(data), n) ? n : -1;
  }
  static toff_t seek(thandle_t h, toff_t offset, int whence) {
    auto* self = static_cast<PageSink*>(h);
    qint64 pos = qint64(offset);
    if (whence == SEEK_CUR) pos += self->m_pos;
    else if (whence == SEEK_END) pos += self->m_end;
    if (pos < 0) return toff_t(-1);
    self->m_pos = pos;
    return toff_t(pos);
  }
  static int close(thandle_t h) { return static_cast<PageSink*>(h)->flush() ? 0 : -1; }
  static toff_t size(thandle_t h) { return toff_t(static_cast<PageSink*>(h)->m_end); }
  static int map(thandle_t, void**, toff_t*) { return 0; }
  static void unmap(thandle_t, void*, toff_t) {}

 private:
  static constexpr qint64 kBuffer = 256 << 10;

  static std::vector<char>& threadBuffer() {
    thread_local std::vector<char> buffer;
    buffer.reserve(size_t(kBuffer));
    return buffer;
  }

  bool put(const char* data, qint64 n) {
    // What follows what is buffered is added to it; anything else (the header's link to the
    // directory, written last) sends the buffer first.
    if (!m_buffer.empty() && (m_pos != m_bufferAt + qint64(m_buffer.size()) || qint64(m_buffer.size()) + n > kBuffer) &&
        !flush())
      return false;
    if (n >= kBuffer) {
      if (!m_file.seek(m_pos) || m_file.write(data, n) != n) return fail();
    } else {
      if (m_buffer.empty()) m_bufferAt = m_pos;
      m_buffer.insert(m_buffer.end(), data, data + n);
    }
    m_pos += n;
    m_end = std::max(m_end, m_pos);
    return true;
  }
  bool flush() {
    if (m_buffer.empty()) return !failed();
    const qint64 n = qint64(m_buffer.size());
    const bool ok = m_file.seek(m_bufferAt) && m_file.write(m_buffer.data(), n) == n;
    m_buffer.clear();
    return ok ? !failed() : fail();
  }
  // Called at once after the call that failed, while the system's error number still says why.
  bool fail() {
    if (!m_failed) m_meldinger.NoterSkrivefeil(m_file);
    m_failed = true;
    return false;
  }

  QFile m_file;
  std::vector<char>& m_buffer;
  qint64 m_bufferAt = 0;  // where the buffer's first byte goes in the file
  qint64 m_pos = 0;       // where libtiff stands
  qint64 m_end = 0;       // the file's length, with what is buffered
  TToparkTiffMeldinger& m_meldinger;
  bool m_failed = false;
};

// One TIFF file, with libtiff's complaints about it kept for the message instead of printed, and
// its allocations bounded. A file opened to be written ("w") goes through a PageSink and is whole
// only after finish().
class TiffFile {
 public:
  TiffFile(const QString& path, const char* mode) : m_path(path) {
    TIFFOpenOptions* options = m_meldinger.Valg();
    const QByteArray name = QFile::encodeName(path);
    if (std::strchr(mode, 'w')) {
      m_sink = std::make_unique<PageSink>(path, m_meldinger);
      if (m_sink->open())
        m_tiff = TIFFClientOpenExt(name.constData(), mode, m_sink.get(), &PageSink::read, &PageSink::write,
                                   &PageSink::seek, &PageSink::close, &PageSink::size, &PageSink::map, &PageSink::unmap,
                                   options);
    } else {
      m_tiff = TIFFOpenExt(name.constData(), mode, options);
    }
    TIFFOpenOptionsFree(options);
    if (!m_tiff) fail(QStringLiteral("Kan ikke åpne TIFF-fila"));
  }
  ~TiffFile() {
    if (m_tiff) TIFFClose(m_tiff);
  }
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;
  TIFF* get() const { return m_tiff; }
  const QString& path() const { return m_path; }
  [[noreturn]] void fail(const QString& what) const { throw Exception(m_meldinger.Melding(what, m_path)); }
  void check(int ok, const char* what) const {
    if (!ok) fail(QString::fromUtf8(what));
  }
  // A written file closed, and what is left of it in the buffer on the disk; raises when it is not.
  void finish() {
    TIFF* t = m_tiff;
    m_tiff = nullptr;
    TIFFClose(t);
    if (m_sink && m_sink->failed()) fail(QStringLiteral("Kan ikke skrive"));
  }

 private:
  QString m_path;
  TToparkTiffMeldinger m_meldinger;
  std::unique_ptr<PageSink> m_sink;
  TIFF* m_tiff = nullptr;
};

template <typename T>
T tag(TIFF* tif, ttag_t t, T fallback) {
  T v = fallback;
  if (!TIFFGetFieldDefaulted(tif, t, &v)) return fallback;
  return v;
}

struct Page {
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
  std::vector<uint8_t> data;  // rows of rowBytes each
  size_t rowBytes = 0;
  std::vector<uint16_t> map[3];  // palette, when photometric is PHOTOMETRIC_PALETTE
  float xres = 0, yres = 0;
  uint16_t resUnit = RESUNIT_NONE;
};

// The page's pixels as 0xAABBGGRR, top row first, whatever its layout.
std::vector<uint32_t> readRgba(const TiffFile& in, uint32_t w, uint32_t h) {
  std::vector<uint32_t> rgba(size_t(w) * h);
  in.check(TIFFReadRGBAImageOriented(in.get(), w, h, rgba.data(), ORIENTATION_TOPLEFT, 0), "Kan ikke lese bildet i");
  return rgba;
}

// A page of one sample a pixel in strips: its rows are copied as they are, strip by strip, with
// its palette, only without their compression. Scanners write their pages so.
bool isPlain(TIFF* tif) {
  const uint16_t bits = tag<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
  const uint16_t samples = tag<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  const uint16_t photometric = tag<uint16_t>(tif, TIFFTAG_PHOTOMETRIC,
                                             samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  return !TIFFIsTiled(tif) && tag<uint16_t>(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == PLANARCONFIG_CONTIG &&
         samples == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16) &&
         (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
          photometric == PHOTOMETRIC_PALETTE);
}

void makeFolderOf(const QString& path) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath()))
    throw Exception(
        QStringLiteral("Kan ikke lage mappa %1").arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
}

void copyPlainPage(const TiffFile& in, const QString& path) {
  TIFF* src = in.get();
  uint32_t width = 0, height = 0, rowsPerStrip = 0;
  TIFFGetField(src, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(src, TIFFTAG_IMAGELENGTH, &height);
  if (width == 0 || height == 0) in.fail(QStringLiteral("Tom side i"));
  TIFFGetFieldDefaulted(src, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  const uint16_t bits = tag<uint16_t>(src, TIFFTAG_BITSPERSAMPLE, 1);
  const uint16_t photometric = tag<uint16_t>(src, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  makeFolderOf(path);
  TiffFile out(path, "w");
  TIFF* dst = out.get();
  TIFFSetField(dst, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(dst, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(dst, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(dst, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
  TIFFSetField(dst, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(dst, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(dst, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(dst, TIFFTAG_ORIENTATION, tag<uint16_t>(src, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT));
  TIFFSetField(dst, TIFFTAG_ROWSPERSTRIP, std::min(rowsPerStrip, height));
  float xres = 0, yres = 0;
  if (TIFFGetField(src, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(src, TIFFTAG_YRESOLUTION, &yres)) {
    TIFFSetField(dst, TIFFTAG_XRESOLUTION, xres);
    TIFFSetField(dst, TIFFTAG_YRESOLUTION, yres);
    TIFFSetField(dst, TIFFTAG_RESOLUTIONUNIT, tag<uint16_t>(src, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH));
  }
  if (photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *r, *g, *b;
    in.check(TIFFGetField(src, TIFFTAG_COLORMAP, &r, &g, &b), "Mangler fargekart i");
    TIFFSetField(dst, TIFFTAG_COLORMAP, r, g, b);
  }
  std::vector<uint8_t> strip(size_t(TIFFStripSize(src)));
  const uint32_t strips = TIFFNumberOfStrips(src);
  for (uint32_t i = 0; i < strips; ++i) {
    const tmsize_t n = TIFFReadEncodedStrip(src, i, strip.data(), tmsize_t(strip.size()));
    in.check(n >= 0, "Kan ikke lese side i");
    // Uncompressed, in the byte and bit order the page was decoded to: the decoded strip is the
    // strip as it lies in the page file, and goes there as it is, without libtiff's copy of it.
    out.check(TIFFWriteRawStrip(dst, i, strip.data(), n) >= 0, "Kan ikke skrive");
  }
  out.check(TIFFWriteDirectory(dst), "Kan ikke skrive");
  out.finish();
}

Page readPage(const TiffFile& in) {
  TIFF* tif = in.get();
  Page p;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
  p.bits = tag<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
  p.samples = tag<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  p.photometric = tag<uint16_t>(tif, TIFFTAG_PHOTOMETRIC, p.samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &p.xres);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &p.yres);
  p.resUnit = tag<uint16_t>(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (p.width == 0 || p.height == 0) in.fail(QStringLiteral("Tom side i"));
  // Colour, tiles, planes and other depths are read as RGB. A one-bit page in such a layout stays
  // one bit.
  const std::vector<uint32_t> rgba = readRgba(in, p.width, p.height);
  const bool bw = p.bits == 1 && p.samples == 1;
  if (bw) {
    p.photometric = PHOTOMETRIC_MINISBLACK;
    p.rowBytes = (p.width + 7) / 8;
    p.data.assign(p.rowBytes * p.height, 0);
    for (uint32_t y = 0; y < p.height; ++y)
      for (uint32_t x = 0; x < p.width; ++x)
        if (TIFFGetR(rgba[size_t(y) * p.width + x]) >= 128) p.data[p.rowBytes * y + x / 8] |= uint8_t(0x80 >> (x % 8));
    return p;
  }
  // Fewer than 256 colours: one sample a pixel, through a palette.
  QHash<uint32_t, uint8_t> colours;
  for (uint32_t c : rgba) {
    const uint32_t rgb = c & 0xffffffu;
    if (colours.contains(rgb)) continue;
    if (colours.size() == 255) {
      colours.clear();
      break;
    }
    colours.insert(rgb, uint8_t(colours.size()));
  }
  p.bits = 8;
  if (!colours.isEmpty()) {
    p.samples = 1;
    p.photometric = PHOTOMETRIC_PALETTE;
    p.rowBytes = p.width;
    p.data.resize(size_t(p.width) * p.height);
    for (auto& m : p.map) m.assign(256, 0);
    for (auto it = colours.cbegin(); it != colours.cend(); ++it) {
      p.map[0][it.value()] = uint16_t(TIFFGetR(it.key()) * 257);
      p.map[1][it.value()] = uint16_t(TIFFGetG(it.key()) * 257);
      p.map[2][it.value()] = uint16_t(TIFFGetB(it.key()) * 257);
    }
    for (size_t i = 0; i < rgba.size(); ++i) p.data[i] = colours.value(rgba[i] & 0xffffffu);
  } else {
    p.samples = 3;
    p.photometric = PHOTOMETRIC_RGB;
    p.rowBytes = size_t(p.width) * 3;
    p.data.resize(p.rowBytes * p.height);
    for (size_t i = 0; i < rgba.size(); ++i) {
      p.data[i * 3] = uint8_t(TIFFGetR(rgba[i]));
      p.data[i * 3 + 1] = uint8_t(TIFFGetG(rgba[i]));
      p.data[i * 3 + 2] = uint8_t(TIFFGetB(rgba[i]));
    }
  }
  return p;
}

// The page in black and white: grey below the threshold is black.
Page sortHvitt(const TiffFile& in) {
  TIFF* tif = in.get();
  Page p;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &p.xres);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &p.yres);
  p.resUnit = tag<uint16_t>(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  const std::vector<uint32_t> rgba = readRgba(in, p.width, p.height);
  p.rowBytes = (p.width + 7) / 8;
  p.data.assign(p.rowBytes * p.height, 0);
  for (size_t i = 0; i < rgba.size(); ++i) {
    const uint32_t c = rgba[i];
    const int grey = (299 * int(TIFFGetR(c)) + 587 * int(TIFFGetG(c)) + 114 * int(TIFFGetB(c))) / 1000;
    if (grey >= 150) p.data[p.rowBytes * (i / p.width) + (i % p.width) / 8] |= uint8_t(0x80 >> ((i % p.width) % 8));
  }
  return p;
}

void writePage(const Page& p, const QString& path) {
  makeFolderOf(path);
  TiffFile out(path, "w");
  TIFF* tif = out.get();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  if (p.xres > 0 && p.yres > 0) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, p.xres);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, p.yres);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, p.resUnit);
  }
  if (p.photometric == PHOTOMETRIC_PALETTE)
    TIFFSetField(tif, TIFFTAG_COLORMAP, p.map[0].data(), p.map[1].data(), p.map[2].data());
  std::vector<uint8_t> row(p.rowBytes);
  for (uint32_t y = 0; y < p.height; ++y) {
    // libtiff may change the buffer it writes from.
    std::copy_n(p.data.begin() + ptrdiff_t(p.rowBytes * y), p.rowBytes, row.begin());
    out.check(TIFFWriteScanline(tif, row.data(), y, 0) >= 0, "Kan ikke skrive");
  }
  out.check(TIFFWriteDirectory(tif), "Kan ikke skrive");
  out.finish();
}

// The page the scan stands on, refused before anything of it is allocated when its header claims
// more than any scan: a side over kToparkMaksSide, or a strip or tile that libtiff would have to
// hold whole over its limit.
void sjekkSide(const TiffFile& in, int sideNr) {
  TIFF* tif = in.get();
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  const QString fil = QFileInfo(in.path()).fileName();
  if (width > kToparkMaksSide || height > kToparkMaksSide)
    throw Exception(QStringLiteral("Side %1 i %2 er for stor til å tas imot: den oppgir %3 x %4 bildepunkter, og en "
                                   "side kan ha høyst %5 bildepunkter på hver led. Fila er skadet eller ikke en "
                                   "skannet side; ingenting fra den er lagt inn.")
                        .arg(sideNr)
                        .arg(fil)
                        .arg(width)
                        .arg(height)
                        .arg(kToparkMaksSide));
  const uint64_t piece = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  if (piece > uint64_t(kToparkMaksTiffAllokering))
    throw Exception(QStringLiteral("Side %1 i %2 er for stor til å tas imot: en stripe av den er %3 MB, og en stripe "
                                   "kan være høyst %4 MB. Ingenting fra fila er lagt inn.")
                        .arg(sideNr)
                        .arg(fil)
                        .arg(qulonglong(piece >> 20))
                        .arg(qlonglong(kToparkMaksTiffAllokering >> 20)));
}

// What a page needs in memory while it is split, about: its strip twice (libtiff's and ours)
// when its rows are copied, else the page as RGBA and as written.
int64_t behovFor(TIFF* tif) {
  if (isPlain(tif)) return 2 * int64_t(TIFFStripSize64(tif));
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  return int64_t(width) * height * 8;
}

}  // namespace

namespace {

// One page of the scan into its file (and its black-and-white copy), the scan standing on it.
std::vector<std::unique_ptr<TDokumentSideData>> splitPage(const TiffFile& in, int dokNr, int sideNr,
                                                          bool extraSortHvitt, const QString& baseFolder) {
  std::vector<std::unique_ptr<TDokumentSideData>> out;
  const bool bw = tag<uint16_t>(in.get(), TIFFTAG_BITSPERSAMPLE, 1) == 1 &&
                  tag<uint16_t>(in.get(), TIFFTAG_SAMPLESPERPIXEL, 1) == 1;
  const QString path = ToparkSideFilnavn(baseFolder, dokNr, sideNr, bw);
  if (isPlain(in.get())) copyPlainPage(in, path);
  else writePage(readPage(in), path);
  out.push_back(std::make_unique<TDokumentSideData>(sideNr, path, bw));
  if (extraSortHvitt && !bw) {
    const QString bwPath = ToparkSideFilnavn(baseFolder, dokNr, sideNr, true);
    writePage(sortHvitt(in), bwPath);
    out.push_back(std::make_unique<TDokumentSideData>(sideNr, bwPath, true));
  }
  return out;
}

// The pages as they come done, each with what it made or why it failed.
struct SplitPages {
  struct Side {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::unique_ptr<TDokumentSideData>> sider;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Side> sider;
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
};

// The memory the split's threads may hold for pages at once. Pages that need less than it between
// them are split side by side; a page that needs more waits and is split alone.
class SplitMinne {
 public:
  static constexpr int64_t kBudsjett = int64_t(1) << 30;
  class Del {
   public:
    Del(SplitMinne& m, int64_t behov) : m_minne(m), m_n(std::clamp<int64_t>(behov, 0, kBudsjett)) {
      std::unique_lock lock(m_minne.m_mutex);
      m_minne.m_changed.wait(lock, [&] { return m_minne.m_ledig >= m_n; });
      m_minne.m_ledig -= m_n;
    }
    ~Del() {
      {
        std::lock_guard lock(m_minne.m_mutex);
        m_minne.m_ledig += m_n;
      }
      m_minne.m_changed.notify_all();
    }
    Del(const Del&) = delete;
    Del& operator=(const Del&) = delete;

   private:
    SplitMinne& m_minne;
    int64_t m_n;
  };

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int64_t m_ledig = kBudsjett;
};

// The few threads that split pages, stopped and joined however the split ends.
class SplitWorkers {
 public:
  SplitWorkers(SplitPages& pages, int count) : m_pages(pages) { m_threads.reserve(size_t(count)); }
  ~SplitWorkers() {
    m_pages.stop = true;
    for (std::thread& t : m_threads) t.join();
  }
  SplitWorkers(const SplitWorkers&) = delete;
  SplitWorkers& operator=(const SplitWorkers&) = delete;
  template <typename F>
  void start(F&& work) {
    m_threads.emplace_back(std::forward<F>(work));
  }

 private:
  SplitPages& m_pages;
  std::vector<std::thread> m_threads;
};

}  // namespace

int SplitMultiPageTiff(const QString& fileName, bool extraSortHvitt, const QString& baseFolder,
                       TDokumentSiderData* sider, const std::function<void(int done, int total)>& progress) {
  const int dokNr = DokNrFraFilnavn(fileName);
  int count = 0;
  {
    TiffFile in(fileName, "r");
    count = int(TIFFNumberOfDirectories(in.get()));
    // Every page's header is looked at before any page is decoded or written: a scan with one page
    // that claims more than any scan leaves nothing behind.
    for (int i = 0; i < count; ++i) {
      in.check(TIFFSetDirectory(in.get(), tdir_t(i)), "Kan ikke finne siden i");
      sjekkSide(in, i + 1);
    }
  }
  if (count <= 0) return dokNr;

  // The pages are independent of each other and each is decoded whole (a scan compresses its
  // pages, the page files are not): a few threads take a page each in turn, every one with the
  // scan opened on its own. The pages are listed and told in their order here, on the caller's
  // thread, where progress may stop the split; a page that fails stops it with its failure, after
  // the pages before it.
  SplitPages pages;
  SplitMinne minne;
  pages.sider.resize(size_t(count));
  const int threads = std::clamp(QThread::idealThreadCount(), 1, 4);
  {
    SplitWorkers workers(pages, std::min(threads, count));
    for (int t = 0; t < std::min(threads, count); ++t) {
      workers.start([&pages, &minne, &fileName, dokNr, count, extraSortHvitt, &baseFolder] {
        std::optional<TiffFile> in;
        for (int i = pages.next++; i < count && !pages.stop; i = pages.next++) {
          SplitPages::Side side;
          try {
            if (!in) in.emplace(fileName, "r");
            in->check(TIFFSetDirectory(in->get(), tdir_t(i)), "Kan ikke finne siden i");
            sjekkSide(*in, i + 1);
            SplitMinne::Del del(minne, behovFor(in->get()));
            side.sider = splitPage(*in, dokNr, i + 1, extraSortHvitt, baseFolder);
          } catch (...) {
            side.error = std::current_exception();
          }
          side.done = true;
          {
            std::lock_guard lock(pages.mutex);
            pages.sider[size_t(i)] = std::move(side);
          }
          pages.changed.notify_all();
        }
      });
    }
    for (int i = 0; i < count; ++i) {
      SplitPages::Side side;
      {
        std::unique_lock lock(pages.mutex);
        pages.changed.wait(lock, [&] { return pages.sider[size_t(i)].done; });
        side = std::move(pages.sider[size_t(i)]);
      }
      if (side.error) std::rethrow_exception(side.error);
      if (sider)
        for (auto& s : side.sider) sider->Add(std::move(s));
      if (progress) progress(i + 1, count);
    }
  }
  return dokNr;
}

}  // namespace oxa
