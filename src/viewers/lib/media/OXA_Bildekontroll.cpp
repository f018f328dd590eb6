#include "OXA_Bildekontroll.h"

#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace oxa {

namespace {

// The most libtiff may allocate in one piece while a TIFF is checked (one strip or tile).
constexpr tmsize_t kMaksTiffAllokering = tmsize_t(1) << 30;

QString skadet(const QString& detail) {
  QString text = QStringLiteral("Bildet er skadet eller ufullstendig og kan ikke leses helt");
  if (!detail.trimmed().isEmpty()) text += QStringLiteral(" (%1)").arg(detail.trimmed());
  return text + QLatin1Char('.');
}

// A file opened for the C libraries, closed however the check ends.
struct CFile {
  explicit CFile(const QString& path) : f(std::fopen(QFile::encodeName(path).constData(), "rb")) {}
  ~CFile() {
    if (f) std::fclose(f);
  }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  FILE* f;
};

// ---- JPEG: every scan decoded (at an eighth of the size, which still reads all the data); a
// warning of corrupt or missing data is a picture that is not whole.

struct JpegFeil {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char error[JMSG_LENGTH_MAX] = {};
  char warning[JMSG_LENGTH_MAX] = {};
  int warnings = 0;
};

void jpegError(j_common_ptr c) {
  auto* e = reinterpret_cast<JpegFeil*>(c->err);
  (*c->err->format_message)(c, e->error);
  std::longjmp(e->jump, 1);
}

void jpegMessage(j_common_ptr c, int level) {
  if (level >= 0) return;  // trace, not trouble
  auto* e = reinterpret_cast<JpegFeil*>(c->err);
  if (e->warnings++ == 0) (*c->err->format_message)(c, e->warning);
}

QString jpegFeil(const QString& path) {
  CFile file(path);
  if (!file.f) return skadet(QStringLiteral("fila kan ikke åpnes"));
  jpeg_decompress_struct cinfo;
  JpegFeil feil;
  cinfo.err = jpeg_std_error(&feil.pub);
  feil.pub.error_exit = jpegError;
  feil.pub.emit_message = jpegMessage;
  if (setjmp(feil.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return skadet(QString::fromLocal8Bit(feil.error));
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file.f);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = 8;
  cinfo.dct_method = JDCT_IFAST;
  cinfo.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&cinfo);
  // From the decoder's own pool, which goes with it however the decoding ends.
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              cinfo.output_width * JDIMENSION(cinfo.output_components), 1);
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, row, 1);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return feil.warnings > 0 ? skadet(QString::fromLocal8Bit(feil.warning)) : QString();
}

// ---- PNG: every row of every pass read, and the chunks after the picture.

struct PngFeil {
  char error[256] = {};
};

void pngError(png_structp png, png_const_charp message) {
  auto* e = static_cast<PngFeil*>(png_get_error_ptr(png));
  qstrncpy(e->error, message, sizeof e->error);
  png_longjmp(png, 1);
}

// Warnings (a colour profile libpng does not like) say nothing of whether the picture is whole.
void pngWarning(png_structp, png_const_charp) {}

QString pngFeil(const QString& path) {
  CFile file(path);
  if (!file.f) return skadet(QStringLiteral("fila kan ikke åpnes"));
  PngFeil feil;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &feil, pngError, pngWarning);
  if (!png) return skadet(QString());
  png_infop info = png_create_info_struct(png);
  png_bytep volatile row = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_free(png, row);
    png_destroy_read_struct(&png, &info, nullptr);
    return skadet(QString::fromLocal8Bit(feil.error));
  }
  if (!info) png_error(png, "no memory");
  png_init_io(png, file.f);
  // The size was judged before; libpng's own limit of a million a side is no concern here.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_read_info(png, info);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  row = static_cast<png_bytep>(png_malloc(png, png_get_rowbytes(png, info)));
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row, nullptr);
  png_read_end(png, nullptr);
  png_free(png, row);
  row = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
  return {};
}

// ---- TIFF: every strip or tile decoded, one at a time.

int tiffError(TIFF*, void* self, const char*, const char* fmt, va_list ap) {
  auto* text = static_cast<QString*>(self);
  if (text->isEmpty()) {
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, fmt, ap);
    *text = QString::fromLocal8Bit(buffer);
  }
  return 1;
}

int tiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

QString tiffFeil(const QString& path) {
  QString error;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, &tiffError, &error);
  TIFFOpenOptionsSetWarningHandlerExtR(options, &tiffWarning, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaksTiffAllokering);
  TIFF* tif = TIFFOpenExt(QFile::encodeName(path).constData(), "r", options);
  TIFFOpenOptionsFree(options);
  if (!tif) return skadet(error);
  const bool tiled = TIFFIsTiled(tif);
  const uint64_t size = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  bool ok = size > 0 && size <= uint64_t(kMaksTiffAllokering);
  if (!ok && error.isEmpty()) error = QStringLiteral("en stripe på %1 MB").arg(qulonglong(size >> 20));
  std::vector<uint8_t> buffer;
  if (ok) buffer.resize(size_t(size));
  for (uint32_t i = 0; ok && i < count; ++i) {
    const tmsize_t n = tiled ? TIFFReadEncodedTile(tif, i, buffer.data(), tmsize_t(size))
                             : TIFFReadEncodedStrip(tif, i, buffer.data(), tmsize_t(size));
    ok = n >= 0;
  }
  TIFFClose(tif);
  return ok ? QString() : skadet(error);
}

}  // namespace

QString BildeDekodesIkkeHelt(const QString& path, const QByteArray& format) {
  const QByteArray f = format.toLower();
  if (f == "jpeg" || f == "jpg") return jpegFeil(path);
  if (f == "png") return pngFeil(path);
  if (f == "tif" || f == "tiff") return tiffFeil(path);
  QImageReader reader(path, f);
  const QSize size = reader.size();
  QImage image;
  if (reader.read(&image) && !image.isNull()) return {};
  // Qt's reader holds the whole picture, up to its limit.
  const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
  if (size.isValid() && limit > 0 && qint64(size.width()) * size.height() * 4 > limit)
    return QStringLiteral("Bildet er for stort til å leses: %1 x %2 bildepunkter.")
        .arg(size.width())
        .arg(size.height());
  return skadet(reader.errorString());
}

QString BildeForStort(const QSize& size) {
  const qint64 pixels = qint64(size.width()) * size.height();
  if (pixels <= kMaksBildepunkter) return {};
  return QStringLiteral("Bildet er for stort til å tas imot: %1 x %2 bildepunkter (%3 millioner); programmet tar "
                        "imot bilder på høyst %4 millioner bildepunkter.")
      .arg(size.width())
      .arg(size.height())
      .arg(pixels / 1'000'000)
      .arg(kMaksBildepunkter / 1'000'000);
}

}  // namespace oxa
