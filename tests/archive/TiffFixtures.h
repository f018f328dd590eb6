#pragma once
// Scanned files made on the spot with libtiff: pages of one bit, grey, colour with few colours and
// colour with many, compressed as scanners do, in one multi-page file.

#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace oxa::test {

enum class PageKind { OneBit, Grey, FewColours, ManyColours };

struct FixturePage {
  PageKind kind;
  uint32_t width;
  uint32_t height;
  // Only the header claims the size: the page is one strip of a few bytes, as in a corrupt or
  // hostile scan.
  bool headerOnly = false;
};

// Writes the pages to path; every page's pixels follow from its kind, size and number.
void writeScan(const QString& path, const std::vector<FixturePage>& pages);
// A page's pixels as 0xAABBGGRR, top row first, as libtiff reads them; empty when unreadable.
std::vector<uint32_t> rgbaOf(const QString& path, int page = 0);

struct PageInfo {
  int pages = 0;
  uint32_t width = 0, height = 0;
  uint16_t bits = 0, samples = 0, compression = 0, photometric = 0;
};
PageInfo infoOf(const QString& path, int page = 0);

// A scan of pages pages, mixed kinds, of about the size of an A4 page at a low resolution.
std::vector<FixturePage> mixedPages(int pages, uint32_t width = 320, uint32_t height = 452);

}  // namespace oxa::test
