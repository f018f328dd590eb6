// The split of a scanned multi-page TIFF into one uncompressed file per page, by kind and bucket,
// checked page by page against the scan: kind, bits, samples, size and every pixel.

#include "OXA_Basis.h"
#include "TiffFixtures.h"
#include "U_ToparkTiff.h"
#include "U_ToparkUpload.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <tiffio.h>

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Writes small TIFF scans with known pages, splits them with SplitMultiPageTiff and compares the
// files, the page list and the progress calls with what went in. checkPages does the comparing for
// the tests that look at whole pages, with the expected format taken from the page's kind. The
// remaining tests cover the naming of files and folders, the names and files that are refused, and
// how far a split gets when a page is unreadable or progress raises. Each test works in a
// temporary folder of its own, and the document number always comes from the scan's file name.
struct Expected {
  bool bw;
  uint16_t bits;
  uint16_t samples;
};

// Black-and-white pages stay at one bit and the others at eight bits a sample. A palette page
// keeps its single sample and is not widened to three. The empty value after the switch has zero
// bits and samples, which no page could match.
Expected expectedFor(PageKind kind) {
  switch (kind) {
    case PageKind::OneBit: return {true, 1, 1};
    case PageKind::Grey: return {false, 8, 1};
    case PageKind::FewColours: return {false, 8, 1};  // through a palette
    case PageKind::ManyColours: return {false, 8, 3};
  }
  return {};
}

// Every page of the list against the scan's page of the same number.
void checkPages(const QString& scan, const QString& base, int dokNr, const std::vector<FixturePage>& pages,
                const TDokumentSiderData& sider) {
  // The loop uses the list's count to index the expected pages, so a list that is too long must
  // stop the helper here.
  ASSERT_EQ(sider.Count(), int(pages.size()));
  for (int i = 0; i < sider.Count(); ++i) {
    SCOPED_TRACE(i + 1);
    const TDokumentSideData& side = *sider.Item(i);
    const Expected e = expectedFor(pages[size_t(i)].kind);
    EXPECT_EQ(side.SideNr, i + 1);
    EXPECT_EQ(side.ErSortHvitt, e.bw);
    EXPECT_EQ(side.FilNavn, ToparkSideFilnavn(base, dokNr, i + 1, e.bw));
    // The folder is checked by its literal name as well, because the path above comes from the
    // same function the split may use, and a mistake in it would agree with itself.
    EXPECT_EQ(QFileInfo(side.FilNavn).dir().dirName(), e.bw ? QStringLiteral("bw") : QStringLiteral("gr"));
    const PageInfo info = infoOf(side.FilNavn);
    EXPECT_EQ(info.pages, 1);
    EXPECT_EQ(info.width, pages[size_t(i)].width);
    EXPECT_EQ(info.height, pages[size_t(i)].height);
    EXPECT_EQ(info.bits, e.bits);
    EXPECT_EQ(info.samples, e.samples);
    EXPECT_EQ(info.compression, COMPRESSION_NONE);
    // Both pages are decoded to RGBA, so one-bit, grey, palette and colour pages can be compared
    // in the same way whatever their layout or compression on disk.
    const std::vector<uint32_t> source = rgbaOf(scan, i), split = rgbaOf(side.FilNavn);
    // Two reads that both gave nothing would count as equal, so an empty source is ruled out
    // first.
    ASSERT_FALSE(source.empty());
    EXPECT_TRUE(source == split) << "pixels differ";
  }
}

}  // namespace

TEST(ToparkSplit, EachKindOfPageKeepsItsPixels) {
  QTemporaryDir dir;
  const QString scan = dir.filePath(QStringLiteral("1234.tif"));
  // Widths such as 203 do not fill whole bytes in a one-bit row: 203 bits take 25 bytes and 3 bits
  // more, so the padding at the end of the row is tested too.
  const std::vector<FixturePage> pages{{PageKind::OneBit, 203, 97},
                                       {PageKind::Grey, 150, 120},
                                       {PageKind::FewColours, 131, 77},
                                       {PageKind::ManyColours, 300, 40}};
  writeScan(scan, pages);
  const QString base = dir.filePath(QStringLiteral("topark"));
  TDokumentSiderData sider;
  std::vector<int> progress;
  EXPECT_EQ(SplitMultiPageTiff(scan, false, base, &sider,
                               [&](int done, int total) {
                                 // Progress is told once for each page, counting from 1, with the
                                 // scan's page total alongside.
                                 progress.push_back(done);
                                 EXPECT_EQ(total, 4);
                               }),
            1234);
  checkPages(scan, base, 1234, pages, sider);
  EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4}));
  // The one-bit page lies where its kind and bucket say.
  EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/001000/bw/bw_1234_1.tif")));
  // 1234 lies between 1000 and 1249, hence folder 001000. The palette page is filed under gr like
  // the grey and colour ones.
  EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/001000/gr/gr_1234_3.tif")));
}

TEST(ToparkSplit, ThirtyMixedPages) {
  QTemporaryDir dir;
  const QString scan = dir.filePath(QStringLiteral("499.tif"));
  const std::vector<FixturePage> pages = mixedPages(30);
  writeScan(scan, pages);
  const QString base = dir.filePath(QStringLiteral("topark"));
  TDokumentSiderData sider;
  ASSERT_EQ(SplitMultiPageTiff(scan, false, base, &sider), 499);
  checkPages(scan, base, 499, pages, sider);
  // One document fills one bucket only: 499 is the last number of 250 to 499.
  EXPECT_EQ(QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("000250")});
  // Of thirty pages, numbers 1, 5, 9 and so on up to 29 are black and white, which makes 8 and
  // leaves 22 for gr.
  EXPECT_EQ(QDir(base + QStringLiteral("/000250/bw")).entryList(QDir::Files).size(), 8);
  EXPECT_EQ(QDir(base + QStringLiteral("/000250/gr")).entryList(QDir::Files).size(), 22);
  // A second split of the same document overwrites its pages.
  TDokumentSiderData again;
  // The number and base are the same, so the second split arrives at the same file names and meets
  // the files of the first.
  SplitMultiPageTiff(scan, false, base, &again);
  checkPages(scan, base, 499, pages, again);
}

TEST(ToparkSplit, ExtraBlackAndWhiteCopiesOfTheOtherPages) {
  QTemporaryDir dir;
  const QString scan = dir.filePath(QStringLiteral("77.tif"));
  writeScan(scan, {{PageKind::OneBit, 40, 30}, {PageKind::Grey, 40, 30}});
  TDokumentSiderData sider;
  SplitMultiPageTiff(scan, true, dir.filePath(QStringLiteral("t")), &sider);
  // Three entries for two pages: page 1 is one-bit already and gets no copy, while grey page 2 is
  // followed by a black-and-white one. That is why the third entry has page number 2 again.
  ASSERT_EQ(sider.Count(), 3);
  EXPECT_EQ(sider.Item(2)->SideNr, 2);
  EXPECT_TRUE(sider.Item(2)->ErSortHvitt);
  const PageInfo info = infoOf(sider.Item(2)->FilNavn);
  EXPECT_EQ(info.bits, 1);
  EXPECT_EQ(info.samples, 1);
  // The threshold: grey of 150 and above is white.
  const std::vector<uint32_t> grey = rgbaOf(scan, 1), bw = rgbaOf(sider.Item(2)->FilNavn);
  ASSERT_EQ(grey.size(), bw.size());
  // Grey 149 must give 0 and grey 150 must give 255. Red alone will do, since the three channels
  // of a grey pixel are equal. ASSERT stops at the first wrong pixel instead of reporting up to
  // 1200 of them.
  for (size_t i = 0; i < grey.size(); ++i) ASSERT_EQ(TIFFGetR(bw[i]), TIFFGetR(grey[i]) >= 150 ? 255u : 0u) << i;
}

TEST(ToparkSplit, BucketsOf250) {
  // The number is rounded down to a multiple of 250 and padded to six digits: 249 gives 0, 250
  // gives 250. Six is a least width and not a limit, as 12345678 gives 49382 x 250 = 12345500 with
  // all eight digits.
  const std::pair<int, const char*> cases[] = {{1234, "001000"},      {249, "000000"}, {250, "000250"},
                                               {499, "000250"},       {500, "000500"}, {1, "000000"},
                                               {12345678, "12345500"}};
  for (const auto& [dokNr, bucket] : cases) EXPECT_EQ(ToparkBucket(dokNr), QLatin1String(bucket)) << dokNr;
  EXPECT_EQ(ToparkSideFilnavn(QStringLiteral("/t/topark"), 1234, 3, false),
            QStringLiteral("/t/topark/001000/gr/gr_1234_3.tif"));
}

TEST(ToparkSplit, OnlyAWholePositiveNumberNamesADocument) {
  EXPECT_EQ(DokNrFraFilnavn(QStringLiteral("/skann/1234.tif")), 1234);
  // Leading zeros are dropped and the extension may be in capitals.
  EXPECT_EQ(DokNrFraFilnavn(QStringLiteral("0012.TIFF")), 12);
  // These cover signs, zero, stray letters, a space, an empty name and a number too large for a
  // 32-bit int. In 1.5.tif everything before the last dot counts as the name, so 1.5 is what gets
  // refused.
  const char* refused[] = {"-5.tif",  "0.tif",  "12a.tif",         "abc.tif", ".tif",
                           "1 2.tif", "+7.tif", "99999999999.tif", "1.5.tif"};
  for (const char* name : refused) {
    try {
      DokNrFraFilnavn(QString::fromLatin1(name));
      ADD_FAILURE() << name;
    } catch (const Exception& e) {
      EXPECT_EQ(e.message(), QStringLiteral("Forventet å finne dokumentnummer i filnavn, men fant: ") +
                                 QFileInfo(QString::fromLatin1(name)).completeBaseName())
          << name;
    }
  }
  // Here the number is fine and the extension is not. Only the last one counts, so 1234.tif.bak is
  // a bak file.
  for (const char* name : {"1234.jpg", "1234", "1234.tif.bak"}) {
    EXPECT_THROW(DokNrFraFilnavn(QString::fromLatin1(name)), Exception) << name;
  }
  // Nothing is written for a refused name.
  QTemporaryDir dir;
  const QString scan = dir.filePath(QStringLiteral("12a.tif"));
  writeScan(scan, {{PageKind::Grey, 10, 10}});
  EXPECT_THROW(SplitMultiPageTiff(scan, false, dir.filePath(QStringLiteral("t")), nullptr), Exception);
  // Not even the base folder exists, so the name is checked before any folder is made.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("t"))));
}

TEST(ToparkSplit, AFileThatIsNoTiffIsRefused) {
  QTemporaryDir dir;
  const QString scan = dir.filePath(QStringLiteral("55.tif"));
  QFile f(scan);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture");
  f.close();
  // The name 55.tif holds a good number, so the refusal must come from the content.
  EXPECT_THROW(SplitMultiPageTiff(scan, false, dir.filePath(QStringLiteral("t")), nullptr), Exception);
}

// A page whose header claims more than any scan is refused before anything is decoded or written,
// wherever it lies in the scan, and says which page and how large; the split goes on working.
TEST(ToparkSplit, APageClaimingMoreThanAnyScanIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::vector<FixturePage> pages;
    // Parts the message has to contain, not the whole of it.
    QStringList said;
  };
  // Two limits are tried. The first is 30000 pixels a side, which 30001 just breaks. The last case
  // keeps within it, but its single strip is 29000 x 29000 x 3 = 2523000000 bytes, or 2406 MB
  // against the 1024 allowed.
  const Case cases[] = {
      {"100000 x 100000 in colour, second of three",
       {{PageKind::Grey, 60, 80}, {PageKind::ManyColours, 100000, 100000, true}, {PageKind::Grey, 60, 80}},
       {QStringLiteral("Side 2 i 320.tif er for stor til å tas imot"),
        QStringLiteral("den oppgir 100000 x 100000 bildepunkter"), QStringLiteral("høyst 30000 bildepunkter")}},
      {"one bit, too wide",
       {{PageKind::OneBit, 100000, 40, true}},
       {QStringLiteral("Side 1 i 320.tif er for stor til å tas imot"), QStringLiteral("100000 x 40")}},
      {"too tall, last page",
       {{PageKind::Grey, 60, 80}, {PageKind::Grey, 70, 30001, true}},
       {QStringLiteral("Side 2 i 320.tif"), QStringLiteral("70 x 30001")}},
      {"one strip over libtiff's limit",
       {{PageKind::ManyColours, 29000, 29000, true}},
       {QStringLiteral("Side 1 i 320.tif er for stor til å tas imot: en stripe av den er 2406 MB"),
        QStringLiteral("høyst 1024 MB")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString scan = dir.filePath(QStringLiteral("320.tif"));
    writeScan(scan, c.pages);
    const QString base = dir.filePath(QStringLiteral("t"));
    TDokumentSiderData sider;
    std::vector<int> progress;
    QString said;
    try {
      SplitMultiPageTiff(scan, false, base, &sider, [&](int done, int) { progress.push_back(done); });
    } catch (const Exception& e) {
      said = e.message();
    }
    // If the split threw nothing, the text is still empty and each of these checks fails, so no
    // separate failure is needed for that.
    for (const QString& part : c.said) EXPECT_TRUE(said.contains(part)) << said.toStdString();
    // In the first case page 1 is a normal page, yet it is neither listed nor written. The sizes
    // of all pages therefore have to be looked at before the first one is split.
    EXPECT_EQ(sider.Count(), 0);
    EXPECT_TRUE(progress.empty());
    EXPECT_FALSE(QFileInfo::exists(base));
  }
  // And the next scan is split as ever.
  QTemporaryDir dir;
  const QString scan = dir.filePath(QStringLiteral("321.tif"));
  const std::vector<FixturePage> pages = mixedPages(4, 90, 60);
  writeScan(scan, pages);
  TDokumentSiderData sider;
  EXPECT_EQ(SplitMultiPageTiff(scan, false, dir.filePath(QStringLiteral("t")), &sider), 321);
  checkPages(scan, dir.filePath(QStringLiteral("t")), 321, pages, sider);
}

// What libtiff says, in Norwegian: the kind of trouble, with libtiff's own words kept as the detail.
TEST(ToparkSplit, LibtiffsMessagesAreToldInNorwegian) {
  struct Case {
    const char* libtiff;
    QString norsk;
  };
  // The last text fits none of the known kinds and gets the general sentence, so a message libtiff
  // words in a new way still reaches the user in Norwegian.
  const Case cases[] = {
      {"Memory allocation of 2523000000 bytes is beyond the 1073741824 byte limit defined in open options",
       QStringLiteral("Fila krever mer minne enn programmet tillater for én side.")},
      {"Not a TIFF file, bad version number 10752 (0x2a00)", QStringLiteral("Fila er ikke en TIFF-fil.")},
      {"Write error at scanline 0", QStringLiteral("Fila kunne ikke skrives.")},
      {"Read error on strip 3; got 100 bytes, expected 200", QStringLiteral("Fila er skadet eller ufullstendig.")},
      {"Sorry, requested compression method is not configured",
       QStringLiteral("Fila bruker en komprimering eller et bildeformat som ikke støttes.")},
      {"Something else altogether", QStringLiteral("TIFF-biblioteket meldte en feil.")},
  };
  for (const Case& c : cases) EXPECT_EQ(ToparkTiffFeilPaaNorsk(QString::fromUtf8(c.libtiff)), c.norsk) << c.libtiff;

  // A page whose data cannot be read: the Norwegian reason first, libtiff's text after it.
  QTemporaryDir dir;
  const QString scan = dir.filePath(QStringLiteral("322.tif"));
  QFile f(scan);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The length is given because the bytes contain zeros, which would otherwise end the string. The
  // header puts the first directory at offset 8, exactly where this 8-byte file ends.
  f.write(QByteArray("II*\0\x08\0\0\0", 8));  // a header pointing at a directory that is not there
  f.close();
  try {
    SplitMultiPageTiff(scan, false, dir.filePath(QStringLiteral("t")), nullptr);
    ADD_FAILURE() << "a broken file was taken";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Kan ikke åpne TIFF-fila "))) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("322.tif: Fila er skadet eller ufullstendig.")))
        << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("\n\nDetaljer fra TIFF-biblioteket: ")))
        << e.message().toStdString();
  }
}

namespace {

// Overwrites the compressed data of one page's first strip with bytes no decoder takes.
void spoilPage(const QString& scan, int page) {
  TIFF* tif = TIFFOpen(QFile::encodeName(scan).constData(), "r");
  ASSERT_NE(tif, nullptr);
  ASSERT_TRUE(TIFFSetDirectory(tif, tdir_t(page)));
  // Place and length of the strip are read while libtiff has the file open. The file is closed
  // again before QFile writes to it.
  const uint64_t offset = TIFFGetStrileOffset(tif, 0), bytes = TIFFGetStrileByteCount(tif, 0);
  TIFFClose(tif);
  // With an empty strip nothing would be spoilt and the caller's test would prove nothing.
  ASSERT_GT(bytes, 0u);
  QFile f(scan);
  // ReadWrite keeps the content, where WriteOnly would cut the file to nothing first.
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.seek(qint64(offset)));
  // Exactly as many bytes are written as were there, so the offsets of the other pages still hold.
  f.write(QByteArray(qsizetype(bytes), '\xff'));
}

}  // namespace

// A page that cannot be read stops the split with its failure: the pages before it are listed and
// told, none after it.
TEST(ToparkSplit, APageThatCannotBeReadStopsTheSplitAfterThePagesBeforeIt) {
  QTemporaryDir dir;
  const QString scan = dir.filePath(QStringLiteral("310.tif"));
  const std::vector<FixturePage> pages = mixedPages(12, 200, 150);
  writeScan(scan, pages);
  // Page 6 is grey, compressed with LZW.
  ASSERT_EQ(pages[5].kind, PageKind::Grey);
  // The page index counts from 0, so 5 is the sixth page.
  spoilPage(scan, 5);
  const QString base = dir.filePath(QStringLiteral("t"));
  TDokumentSiderData sider;
  std::vector<int> progress;
  try {
    SplitMultiPageTiff(scan, false, base, &sider, [&](int done, int) { progress.push_back(done); });
    ADD_FAILURE() << "the spoilt page was taken";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Kan ikke lese side i"))) << e.message().toStdString();
  }
  EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5}));
  // Pages are listed as they are finished, so the five before the spoilt one stay in the list
  // after the exception.
  ASSERT_EQ(sider.Count(), 5);
  // checkPages wants as many expected pages as there are entries, so only the first five of the
  // twelve are passed.
  checkPages(scan, base, 310, std::vector<FixturePage>(pages.begin(), pages.begin() + 5), sider);
}

// Progress that raises (the user's stop) ends the split at once with that exception, told of no
// page after it.
TEST(ToparkSplit, AStopFromProgressEndsTheSplit) {
  QTemporaryDir dir;
  const QString scan = dir.filePath(QStringLiteral("311.tif"));
  writeScan(scan, mixedPages(16, 120, 90));
  TDokumentSiderData sider;
  std::vector<int> progress;
  EXPECT_THROW(SplitMultiPageTiff(scan, false, dir.filePath(QStringLiteral("t")), &sider,
                                  [&](int done, int) {
                                    progress.push_back(done);
                                    // Raised after page 2 has been noted, so the record shows
                                    // whether any later page was told.
                                    if (done == 2) RaiseAbort();
                                  }),
               EAbort);
  EXPECT_EQ(progress, (std::vector<int>{1, 2}));
  // Page 2 is already in the list, which means a page is entered before its progress is told.
  EXPECT_EQ(sider.Count(), 2);
}
