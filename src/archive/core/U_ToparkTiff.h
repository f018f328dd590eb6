#pragma once
// libtiff as the archive uses it, for the scans it splits and the documents it saves: what the
// library says about a file is kept and told to the user in Norwegian, with the library's own
// words as the detail; a write that fails for want of room names the full disk; and the library's
// allocations are bounded, so that a file whose header claims more than any scan is refused
// instead of taking the program's memory.

#include "oxa_archive_core_export.h"
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>

#include <tiffio.h>

class QFileDevice;

namespace oxa {

// The largest side of a page the archive takes, in pixels. An A0 sheet (841 x 1189 mm) scanned at
// 600 dpi is 19,866 x 28,087 pixels: nothing an archive scans comes near 30,000 pixels a side, and
// a header that claims more is corrupt or made to do harm.
constexpr uint32_t kToparkMaksSide = 30000;
// The most libtiff may allocate in one piece for one of the archive's files (a decoded strip, a
// tag's array): a page of that A0 sheet in colour at 400 dpi fits in one strip of 744 MB.
constexpr int64_t kToparkMaksTiffAllokering = int64_t(1) << 30;

// What libtiff said about one file, and why a write to it failed. Handed to libtiff through the
// options it gives; one object for one open file, used from one thread.
class OXA_ARCHIVE_CORE_EXPORT TToparkTiffMeldinger {
 public:
  TToparkTiffMeldinger() = default;
  TToparkTiffMeldinger(const TToparkTiffMeldinger&) = delete;
  TToparkTiffMeldinger& operator=(const TToparkTiffMeldinger&) = delete;

  // Options for TIFFOpenExt and TIFFClientOpenExt: this object's handlers and the allocation limit.
  // The caller frees them with TIFFOpenOptionsFree after the open.
  TIFFOpenOptions* Valg();

  // A write to the file's device failed: its error, and whether the disk it lies on is full
  // (from errno, read at once after the failed call, or from the room left on the disk).
  void NoterSkrivefeil(const QFileDevice& file);
  // The same with the system's reason given directly.
  void NoterSkrivefeil(const QString& reason, bool diskFull);
  bool DiskFull() const { return m_diskFull; }
  // libtiff's last error, empty when it said none.
  const QString& Feil() const { return m_feil; }

  // The user's message of a failure: what could not be done with which file, why in Norwegian,
  // and then libtiff's own words (and its warnings) as the detail.
  QString Melding(const QString& hva, const QString& path) const;

 private:
  static int feil(TIFF*, void* self, const char* module, const char* fmt, va_list ap);
  static int advarsel(TIFF*, void* self, const char* module, const char* fmt, va_list ap);

  QString m_feil;
  QStringList m_advarsler;
  QString m_systemFeil;
  bool m_diskFull = false;
};

// libtiff's error text in Norwegian: the kind of trouble it names, without its detail.
OXA_ARCHIVE_CORE_EXPORT QString ToparkTiffFeilPaaNorsk(const QString& libtiffText);

}  // namespace oxa
