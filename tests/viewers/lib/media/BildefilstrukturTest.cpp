// Whether a picture file is whole, judged by its structure alone: whole TIFFs and JPEGs pass, and
// a file cut short, pointing past its end or of another kind is refused with a reason.

#include "OXA_Bildefilstruktur.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtGui/QImage>

#include <gtest/gtest.h>

// GoogleTest finds this printer by argument-dependent lookup. QString belongs to the global
// namespace, so the function must stand there too, outside the unnamed one, for failed comparisons
// to show readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace oxa;

namespace {

// Fills the image with a pattern that varies along both axes, then encodes it in memory. A failed
// save is reported but does not stop the test, so later cases may then run on empty bytes.
QByteArray picture(const char* format, QImage::Format pixels = QImage::Format_RGB32) {
  QImage image(300, 200, pixels);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 3) % 256, (x ^ y) % 256));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes;
}

// A TIFF of the given byte order: its directory first, one strip of 16 bytes after it; the strip's
// offset as given.
QByteArray tinyTiff(bool little, quint32 stripOffset) {
  QByteArray b;
  auto u16 = [&](quint16 v) {
    char c[2];
    if (little) qToLittleEndian(v, c);
    else qToBigEndian(v, c);
    b.append(c, 2);
  };
  auto u32 = [&](quint32 v) {
    char c[4];
    if (little) qToLittleEndian(v, c);
    else qToBigEndian(v, c);
    b.append(c, 4);
  };
  auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
    u16(tag);
    u16(type);
    u32(count);
    // A single 16-bit value sits in the first two bytes of the four-byte value field, in either
    // byte order. Written as a 32-bit number in a big-endian file, the 8 of tag 258 would land in
    // the last two bytes and read as 0.
    if (type == 3 && count == 1) {
      u16(quint16(value));
      u16(0);
    } else {
      u32(value);
    }
  };
  b.append(little ? "II" : "MM");
  u16(42);
  u32(8);
  // This count must match the entry calls below, which follow in ascending tag order. The
  // directory takes 2 + 6 * 12 + 4 = 78 bytes after the 8-byte header, so the strip data begins at
  // byte 86.
  u16(6);
  entry(256, 4, 1, 4);
  entry(257, 4, 1, 4);
  entry(258, 3, 1, 8);
  entry(273, 4, 1, stripOffset);
  entry(277, 3, 1, 1);
  entry(279, 4, 1, 16);
  // A next-directory offset of zero ends the chain of directories.
  u32(0);
  b.append(QByteArray(16, '\x55'));
  return b;
}

}  // namespace

TEST(Bildefilstruktur, WholeFilesPassAndBrokenOnesSayWhy) {
  const QByteArray tiff = picture("TIFF");
  const QByteArray tiff16 = picture("TIFF", QImage::Format_RGBX64);
  const QByteArray jpeg = picture("JPEG");
  // The offset is 86, right behind the directory, and the strip of 16 bytes ends at 102, exactly
  // the file's size. Taking one byte away is therefore enough to break it.
  const QByteArray tiny = tinyTiff(true, 8 + 2 + 6 * 12 + 4);
  struct Case {
    const char* what;
    QByteArray bytes;
    bool whole;
    QString reason;  // the start of the reason given
  };
  // A strip at 1000 ends at 1016 in a file of 102 bytes. Eight bytes leave a header whose
  // directory offset equals the file's length. The lone header gives its length explicitly because
  // it contains a zero byte.
  const std::vector<Case> cases = {
      {"a TIFF", tiff, true, {}},
      {"a 16-bit TIFF", tiff16, true, {}},
      {"a TIFF of either byte order", tinyTiff(false, 8 + 2 + 6 * 12 + 4), true, {}},
      {"a TIFF cut to half", tiff.left(tiff.size() / 2), false, {}},
      {"a TIFF whose strip lies past its end", tinyTiff(true, 1000), false,
       QStringLiteral("stripe 1 av 1 i bildekatalog 1 slutter utenfor filen (ved byte 1016 av 102)")},
      {"a TIFF without its last byte", tiny.chopped(1), false,
       QStringLiteral("stripe 1 av 1 i bildekatalog 1 slutter utenfor filen")},
      {"a TIFF whose directory lies past its end", tiny.left(8), false,
       QStringLiteral("bildekatalog 1 ligger utenfor filen")},
      {"a JPEG", jpeg, true, {}},
      {"a JPEG cut to a third", jpeg.left(jpeg.size() / 3), false,
       QStringLiteral("JPEG-filen slutter før sluttmarkøren")},
      {"a JPEG without its end marker", jpeg.chopped(2), false, QStringLiteral("JPEG-filen slutter før sluttmarkøren")},
      {"a PNG", picture("PNG"), false, QStringLiteral("verken en TIFF- eller en JPEG-fil")},
      {"an empty file", QByteArray(), false, QStringLiteral("filen er tom")},
      {"a header alone", QByteArray("II*\0", 4), false, QStringLiteral("ikke en TIFF-fil")},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.filePath(QStringLiteral("bilde"));
    QFile f(path);
    // The cases share one path, so the file is emptied first; otherwise a short case would keep
    // the tail of a longer one before it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    // Starts non-empty so that a whole file passes only when the check clears the reason itself.
    QString reason = QStringLiteral("x");
    EXPECT_EQ(ErHelBildefil(path, reason), c.whole) << reason.toStdString();
    EXPECT_EQ(reason.isEmpty(), c.whole) << reason.toStdString();
    // A refused case without an expected text still had to give some reason, by the comparison
    // above.
    if (!c.reason.isEmpty()) {
      EXPECT_TRUE(reason.startsWith(c.reason)) << reason.toStdString();
    }
  }
  // A file that is not there says so.
  QString reason;
  EXPECT_FALSE(ErHelBildefil(dir.filePath(QStringLiteral("finst_ikkje.tif")), reason));
  EXPECT_TRUE(reason.startsWith(QStringLiteral("filen kan ikke åpnes"))) << reason.toStdString();
}
