#include "U_ToparkTiff.h"

#include <QtCore/QDir>
#include <QtCore/QFileDevice>
#include <QtCore/QFileInfo>
#include <QtCore/QStorageInfo>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace oxa {

namespace {

// Room left on a disk below which a failed write is taken for a full disk, when the system's
// error number was not there to say so.
constexpr qint64 kNestenFull = 1 << 20;

QString format(const char* module, const char* fmt, va_list ap) {
  char text[1024];
  vsnprintf(text, sizeof text, fmt, ap);
  QString s = QString::fromLocal8Bit(text).trimmed();
  // libtiff names the file or the routine first; the file is in the message already.
  Q_UNUSED(module);
  return s;
}

}  // namespace

QString ToparkTiffFeilPaaNorsk(const QString& t) {
  auto has = [&t](const char* what) { return t.contains(QLatin1String(what), Qt::CaseInsensitive); };
  if (has("byte limit") || has("Out of memory") || has("Cannot allocate") || has("Failed to allocate") ||
      has("Not enough memory") || has("memory allocation"))
    return QStringLiteral("Fila krever mer minne enn programmet tillater for én side.");
  if (has("Not a TIFF") || has("Cannot read TIFF header") || has("Bad magic number") || has("Bad version number"))
    return QStringLiteral("Fila er ikke en TIFF-fil.");
  if (has("Write error") || has("Error writing") || has("Failed to write") || has("Error flushing"))
    return QStringLiteral("Fila kunne ikke skrives.");
  if (has("Cannot open") || has("No such file") || has("Permission denied"))
    return QStringLiteral("Fila kan ikke åpnes.");
  if (has("not configured") || has("not implemented") || has("not supported") || has("Sorry"))
    return QStringLiteral("Fila bruker en komprimering eller et bildeformat som ikke støttes.");
  if (has("Read error") || has("Premature") || has("Seek error") || has("EOF") || has("corrupt") ||
      has("Incorrect count") || has("not enough data") || has("Cannot read") || has("Can not read") ||
      has("Sanity check") || has("Bogus") || has("Invalid") || has("Wrong data"))
    return QStringLiteral("Fila er skadet eller ufullstendig.");
  return QStringLiteral("TIFF-biblioteket meldte en feil.");
}

TIFFOpenOptions* TToparkTiffMeldinger::Valg() {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, &TToparkTiffMeldinger::feil, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options, &TToparkTiffMeldinger::advarsel, this);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kToparkMaksTiffAllokering));
  return options;
}

void TToparkTiffMeldinger::NoterSkrivefeil(const QFileDevice& file) {
  // Read first: anything called after the failed write may set it anew.
  const int e = errno;
  bool full = e == ENOSPC || e == EDQUOT;
  if (!full) {
    const QStorageInfo disk(QFileInfo(file.fileName()).absolutePath());
    full = disk.isValid() && disk.bytesFree() >= 0 && disk.bytesFree() < kNestenFull;
  }
  NoterSkrivefeil(file.errorString(), full);
}

void TToparkTiffMeldinger::NoterSkrivefeil(const QString& reason, bool diskFull) {
  if (m_systemFeil.isEmpty()) m_systemFeil = reason;
  m_diskFull = m_diskFull || diskFull;
}

QString TToparkTiffMeldinger::Melding(const QString& hva, const QString& path) const {
  QString why;
  if (m_diskFull) why = QStringLiteral("Disken er full.");
  else if (!m_feil.isEmpty()) why = ToparkTiffFeilPaaNorsk(m_feil);
  else if (!m_systemFeil.isEmpty()) why = QStringLiteral("Fila kunne ikke skrives.");
  QString text = QStringLiteral("%1 %2").arg(hva, QDir::toNativeSeparators(path));
  if (!why.isEmpty()) text += QStringLiteral(": ") + why;
  QStringList detail;
  if (!m_feil.isEmpty()) detail << m_feil;
  if (!m_systemFeil.isEmpty()) detail << m_systemFeil;
  if (!detail.isEmpty())
    text += QStringLiteral("\n\nDetaljer fra TIFF-biblioteket: ") + detail.join(QStringLiteral(" / "));
  if (!m_advarsler.isEmpty())
    text += QStringLiteral("\nAdvarsler fra TIFF-biblioteket: ") + m_advarsler.join(QStringLiteral(" / "));
  return text;
}

int TToparkTiffMeldinger::feil(TIFF*, void* self, const char* module, const char* fmt, va_list ap) {
  auto* m = static_cast<TToparkTiffMeldinger*>(self);
  const QString text = format(module, fmt, ap);
  // The first error is the cause; what follows is libtiff giving up because of it.
  if (m->m_feil.isEmpty()) m->m_feil = text;
  return 1;
}

int TToparkTiffMeldinger::advarsel(TIFF*, void* self, const char* module, const char* fmt, va_list ap) {
  auto* m = static_cast<TToparkTiffMeldinger*>(self);
  // A few are told; a damaged file can warn once a row.
  if (m->m_advarsler.size() < 3) m->m_advarsler << format(module, fmt, ap);
  return 1;
}

}  // namespace oxa
