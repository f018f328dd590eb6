/*
 * Builds multi-page TIFF files for tests and reads them back for comparison. mixedPages makes a
 * list of page descriptions, writeScan turns such a list into one file, and rgbaOf and infoOf open
 * that file again to give a page's pixels or its tags. The file on disk is all they share, and
 * each call opens and closes its own handle. Pixels are computed from position, page kind and page
 * number, so the same list gives the same picture on each run.
 */
#include "TiffFixtures.h"

#include <QtCore/QFile>

#include <tiffio.h>

#include <stdexcept>

namespace oxa::test {

namespace {

// The sum wraps at 256 and the page number shifts the pattern: pixel (10, 2) is 30 + 10 + 17 = 57
// on page 1 and 74 on page 2, so mixed-up pages show.
uint8_t grey(uint32_t x, uint32_t y, int n) { return uint8_t((x * 3 + y * 5 + uint32_t(n) * 17) % 256); }

}  // namespace

std::vector<FixturePage> mixedPages(int pages, uint32_t width, uint32_t height) {
  std::vector<FixturePage> out;
  const PageKind kinds[] = {PageKind::OneBit, PageKind::Grey, PageKind::FewColours, PageKind::ManyColours};
  // Kind, width and height cycle with periods 4, 3 and 5, so a combination returns only after 60
  // pages. With the default size, index 7 is ManyColours, 321 by 450. The height is unsigned and
  // must be above 4, or a page comes out empty or wraps.
  for (int i = 0; i < pages; ++i) out.push_back({kinds[i % 4], width + uint32_t(i % 3), height - uint32_t(i % 5)});
  return out;
}

void writeScan(const QString& path, const std::vector<FixturePage>& pages) {
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tif) throw std::runtime_error("cannot write fixture");
  int n = 0;
  for (const FixturePage& p : pages) {
    // Counts from one for the pixel patterns; the page number tag below counts from zero.
    ++n;
    const bool bit = p.kind == PageKind::OneBit;
    const bool rgb = p.kind == PageKind::FewColours || p.kind == PageKind::ManyColours;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bit ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, rgb ? 3 : 1);
    // Scanners write one-bit pages white on black as zero and compress them.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 bit   ? PHOTOMETRIC_MINISWHITE
                 : rgb ? PHOTOMETRIC_RGB
                       : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, bit ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(n - 1), uint16_t(pages.size()));
    if (p.headerOnly) {
      // One strip for the whole page, holding bytes no decoder takes for it.
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.height);
      static const uint8_t junk[16] = {0x80, 0, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 1, 2, 3, 4, 5, 6, 7, 8};
      // A raw strip bypasses the encoder, so the bytes land in the file as they are under whatever
      // compression the header names.
      if (TIFFWriteRawStrip(tif, 0, const_cast<uint8_t*>(junk), sizeof junk) < 0)
        throw std::runtime_error("cannot write fixture strip");
      // Closes this page and starts an empty one, which is why the tags are set anew for each
      // page.
      TIFFWriteDirectory(tif);
      continue;
    }
    // The size follows from the tags set above, so it can only be asked for now: a width of 321
    // takes 41 bytes at one bit and 963 in RGB.
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < p.height; ++y) {
      // The one-bit case only sets bits, so those of the row before must be cleared.
      std::fill(row.begin(), row.end(), 0);
      for (uint32_t x = 0; x < p.width; ++x) {
        switch (p.kind) {
          case PageKind::OneBit:
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            if (((x / 7 + y / 5 + uint32_t(n)) % 3) == 0) row[x / 8] |= uint8_t(0x80 >> (x % 8));
            break;
          case PageKind::Grey: row[x] = grey(x, y, n); break;
          case PageKind::FewColours: {
            // Six colours in bands: a page that fits a palette.
            static const uint8_t colours[6][3] = {{255, 255, 255}, {0, 0, 0},     {200, 30, 30},
                                                  {30, 160, 40},   {20, 40, 200}, {250, 220, 90}};
            const auto* c = colours[(x / 11 + y / 13 + uint32_t(n)) % 6];
            std::copy(c, c + 3, row.begin() + ptrdiff_t(x) * 3);
            break;
          }
          case PageKind::ManyColours:
            row[x * 3] = uint8_t(x);
            row[x * 3 + 1] = uint8_t(y);
            row[x * 3 + 2] = uint8_t((x + y + uint32_t(n)) / 2);
            break;
        }
      }
      if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) throw std::runtime_error("cannot write fixture row");
    }
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
}

std::vector<uint32_t> rgbaOf(const QString& path, int page) {
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
  if (!tif) return {};
  std::vector<uint32_t> out;
  uint32_t w = 0, h = 0;
  if (TIFFSetDirectory(tif, tdir_t(page)) && TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) &&
      TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
    out.resize(size_t(w) * h);
    // libtiff's default puts the bottom row first, hence the explicit orientation. The last
    // argument lets it carry on past decoding errors.
    if (!TIFFReadRGBAImageOriented(tif, w, h, out.data(), ORIENTATION_TOPLEFT, 0)) out.clear();
  }
  TIFFClose(tif);
  return out;
}

PageInfo infoOf(const QString& path, int page) {
  PageInfo info;
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
  if (!tif) return info;
  info.pages = int(TIFFNumberOfDirectories(tif));
  // When the page does not exist, the page count is still returned and the other fields stay zero.
  if (TIFFSetDirectory(tif, tdir_t(page))) {
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &info.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &info.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &info.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &info.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &info.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &info.photometric);
  }
  TIFFClose(tif);
  return info;
}

}  // namespace oxa::test
