// Picture utilities: which format reads a picture's bytes, loading pictures from BLOB fields and
// grid cells, bitmaps kept as hexadecimal text, and the picture control's image area.

#include "BasicsTestSupport.h"
#include "DbTestSupport.h"
#include "L1ImageGear.h"
#include "OXA_Basis.h"
#include "OXA_Graphics.h"
#include "OXA_Utilities.h"
#include "db/DataSet.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <gtest/gtest.h>

using namespace oxa;

namespace {

// The red and blue blocks differ in size and lie off centre, so an image that is mirrored or has
// its colours swapped does not compare equal.
QImage sample(int w = 14, int h = 14) {
  QImage image(w, h, QImage::Format_RGB32);
  // A new QImage holds undefined pixels until it is filled.
  image.fill(Qt::white);
  QPainter p(&image);
  p.fillRect(2, 3, 5, 4, Qt::red);
  p.fillRect(8, 1, 3, 9, Qt::blue);
  return image;
}

// Encodes in memory with Qt's own writer. A failed save marks the test as failed but does not stop
// it, and the bytes are returned regardless.
QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return bytes;
}

const QByteArray kGarbage("dette er ikkje noko bilete, berre tekst som ingen kjenner att");

// Returns the message of the Exception raised by f, or a text that no message matches when none
// came, so a comparison shows what went wrong. Exceptions of other types pass through.
template <class F>
QString messageOf(F f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.message();
  }
  return QStringLiteral("<nothing raised>");
}

TEST(BasicsGraphics, TheJfifTest) {
  const QByteArray jpeg = encoded(sample(), "JPEG");
  // Checks the premise first: the cases below only mean something if the encoder writes a JFIF
  // header.
  ASSERT_TRUE(jpeg.startsWith(QByteArray::fromHex("FFD8FFE000104A464946"))) << "a JFIF file";
  QBuffer stream;
  stream.setData(QByteArray("xyz") + jpeg);
  stream.open(QIODevice::ReadOnly);
  EXPECT_FALSE(OXA_Graphics::IsJPEGStream(&stream, true)) << "from the start it is no JPEG";
  // The three letters in front put the JPEG at position 3. The test reads ten bytes, which leaves
  // the stream at 3 + 10 = 13.
  stream.seek(3);
  EXPECT_TRUE(OXA_Graphics::IsJPEGStream(&stream, false)) << "from the position it is";
  EXPECT_EQ(stream.pos(), 13) << "left after the bytes read";

  struct Case {
    QByteArray bytes;
    bool jpeg;
  };
  const Case cases[] = {
      {jpeg.left(9), false},  // fewer than ten bytes
      {jpeg.left(10), true},
      {QByteArray::fromHex("FFD8FFE1001845786966"), false},  // an Exif JPEG is not recognised
      {encoded(sample(), "PNG"), false},
  };
  for (const Case& c : cases) {
    QBuffer b;
    b.setData(c.bytes);
    b.open(QIODevice::ReadOnly);
    EXPECT_EQ(OXA_Graphics::IsJPEGStream(&b, true), c.jpeg) << c.bytes.toHex().toStdString();
  }
}

TEST(BasicsGraphics, FormatByContent) {
  const std::pair<QByteArray, QByteArray> cases[] = {
      {encoded(sample(), "PNG"), "png"},
      {encoded(sample(), "JPEG"), "jpeg"},
      {encoded(sample(), "BMP"), "bmp"},
      {kGarbage, "bmp"},  // nothing knows it: the bitmap format
  };
  for (const auto& [bytes, format] : cases) {
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    // Starts away from the beginning on purpose: the format must be judged from the first byte,
    // and the position put back to 5 afterwards.
    b.seek(5);
    EXPECT_EQ(OXA_Graphics::GetGraphicClassForStream(&b), format);
    EXPECT_EQ(b.pos(), 5) << "the position is kept";
  }
}

TEST(BasicsGraphics, ReadOnlyStreamReadsInPlaceAndWritesNothing) {
  QByteArray buffer("abcdefghij");
  // The stream refers to the bytes of the buffer, so the buffer must outlive it and must not be
  // reallocated meanwhile.
  ToxaMemoryStreamReadOnly stream(buffer.constData(), buffer.size());
  EXPECT_EQ(stream.size(), 10);
  EXPECT_EQ(stream.read(3), QByteArray("abc"));
  // The buffer shares its bytes with no other QByteArray, so data() makes no copy and the change
  // lands in the memory the stream reads. Three bytes are read already, so index 3 comes next.
  buffer.data()[3] = 'X';  // read in place: the change shows
  EXPECT_EQ(stream.read(2), QByteArray("Xe"));
  // A write reports 0 bytes taken, not the -1 with which a QIODevice signals an error.
  EXPECT_EQ(stream.write("zz", 2), 0);
  EXPECT_EQ(buffer, QByteArray("abcXefghij"));
  stream.seek(8);
  EXPECT_EQ(stream.readAll(), QByteArray("ij"));
}

TEST(BasicsGraphics, PicturesFromBlobFields) {
  const QByteArray jpeg = encoded(sample(), "JPEG");
  const QByteArray png = encoded(sample(), "PNG");
  auto session = oxa::test::newSession();
  db::DataSet ds(session.get());
  ds.setReadOnly(true);
  ds.setSql(QStringLiteral("select decode(:jpeg, 'hex') as jpeg, decode(:png, 'hex') as png,"
                           " ''::bytea as tom, null::bytea as ingen, decode(:rot, 'hex') as rot"));
  // The pictures travel as hexadecimal text and are turned into bytes by the server, so the query
  // needs only text variables.
  ds.setVariable(QStringLiteral("jpeg"), QString::fromLatin1(jpeg.toHex()));
  ds.setVariable(QStringLiteral("png"), QString::fromLatin1(png.toHex()));
  ds.setVariable(QStringLiteral("rot"), QString::fromLatin1(kGarbage.toHex()));
  ds.open();

  QImage picture;
  ASSERT_TRUE(OXA_Graphics::LoadPictureFromBlobField(&ds.fieldByName(QStringLiteral("JPEG")), &picture));
  // Only the size is compared, because JPEG compression changes the pixels.
  EXPECT_EQ(picture.size(), QSize(14, 14));
  ASSERT_TRUE(OXA_Graphics::LoadPictureFromBlobField(&ds.fieldByName(QStringLiteral("PNG")), &picture));
  EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), sample()) << "PNG is lossless";

  // Taken after a successful load, so the checks below show that neither an empty, a null nor an
  // unreadable field disturbs a picture already there.
  const QImage before = picture;
  EXPECT_FALSE(OXA_Graphics::LoadPictureFromBlobField(&ds.fieldByName(QStringLiteral("TOM")), &picture));
  EXPECT_FALSE(OXA_Graphics::LoadPictureFromBlobField(&ds.fieldByName(QStringLiteral("INGEN")), &picture));
  EXPECT_EQ(picture, before) << "an empty BLOB leaves the picture alone";

  EXPECT_THROW(OXA_Graphics::LoadPictureFromBlobField(&ds.fieldByName(QStringLiteral("ROT")), &picture), Exception)
      << "unknown bytes go to the bitmap reader, which fails";
  EXPECT_EQ(picture, before);
  EXPECT_THROW(OXA_Graphics::LoadPictureFromBlobField(nullptr, &picture), EAssertionFailed);
  EXPECT_THROW(OXA_Graphics::LoadPictureFromBlobField(&ds.fieldByName(QStringLiteral("PNG")), nullptr),
               EAssertionFailed);
}

// The row comes from the index and the column from the first argument: the indexes point to column
// 0 while the pictures are in column 1.
TEST(BasicsGraphics, PictureCellsOfAGrid) {
  const QByteArray png = encoded(sample(), "PNG");
  QStandardItemModel model(4, 2);
  model.setData(model.index(0, 1), png, Qt::EditRole);
  // Latin-1 maps each byte to one character and back, so the picture survives being kept as a
  // string.
  model.setData(model.index(1, 1), QString::fromLatin1(png), Qt::EditRole);  // a string of bytes
  model.setData(model.index(2, 1), QString(), Qt::EditRole);
  // Row 3 holds nothing.
  EXPECT_EQ(OXA_Graphics::GraphicFromTreeListColumn(1, model.index(0, 0)), QByteArray("png"));
  EXPECT_EQ(OXA_Graphics::GraphicFromTreeListColumn(1, model.index(1, 0)), QByteArray("png"));
  // An empty string and a cell without a value both give no format at all, unlike unknown bytes in
  // a stream, which count as a bitmap.
  EXPECT_EQ(OXA_Graphics::GraphicFromTreeListColumn(1, model.index(2, 0)), QByteArray());
  EXPECT_EQ(OXA_Graphics::GraphicFromTreeListColumn(1, model.index(3, 0)), QByteArray());
  EXPECT_THROW(OXA_Graphics::GraphicFromTreeListColumn(1, QModelIndex()), EAssertionFailed);
}

TEST(BasicsGraphics, BitmapFromHexText) {
  oxa::test::ProgramTraced traced;
  const QImage original = sample(14, 14);
  const QString hex = QString::fromLatin1(encoded(original, "BMP").toHex().toUpper());
  QImage bitmap;
  OXA_Utilities::LoadBitmapFromHex(hex + u'F', bitmap);  // an odd last character is ignored
  EXPECT_EQ(bitmap.size(), QSize(14, 14));
  EXPECT_EQ(bitmap.convertToFormat(QImage::Format_RGB32), original);
  ASSERT_TRUE(traced.program.received(2));
  // Entry 0 is the client's announcement, so the traced text is entry 1. It is the text as given,
  // odd last character included.
  EXPECT_EQ(traced.program.calls().value(1), QStringLiteral("Print:") + hex + u'F') << "the text is traced";

  QImage untouched = original;
  // The digits are read in pairs: "42" is accepted, "zz" is not, and the message names the failing
  // pair with a $ in front.
  EXPECT_EQ(messageOf([&] { OXA_Utilities::LoadBitmapFromHex(QStringLiteral("42zz"), untouched); }),
            QStringLiteral("'$zz' is not a valid integer value"));
  // The hexadecimal text is valid here but holds a PNG. The format is not guessed from the
  // content: only a bitmap will do.
  EXPECT_EQ(messageOf([&] {
              OXA_Utilities::LoadBitmapFromHex(QString::fromLatin1(encoded(original, "PNG").toHex()), untouched);
            }),
            QStringLiteral("Bitmap image is not valid"));
  EXPECT_EQ(untouched, original);
}

// The area is read from four properties by name, so a plain QObject can play the picture control.
TEST(BasicsGraphics, ImageAreaOfThePictureControl) {
  QObject control;
  control.setProperty("GUIXpos", 10);
  control.setProperty("GUIYpos", 20);
  control.setProperty("GUIWidth", 300);
  control.setProperty("GUIHeight", 200);
  const QRect r = GetGearGuiRect(&control);
  EXPECT_EQ(r.left(), 10);
  EXPECT_EQ(r.top(), 20);
  // QRect::right() is the last column inside, 10 + 300 - 1 = 309, so 1 is added to get the edge at
  // 310. In the same way bottom() is 219 and the edge 220.
  EXPECT_EQ(r.right() + 1, 310);
  EXPECT_EQ(r.bottom() + 1, 220);
  EXPECT_THROW(GetGearGuiRect(nullptr), EAssertionFailed);
}

}  // namespace
