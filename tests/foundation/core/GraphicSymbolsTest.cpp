// Graphic symbols, their image lists, and the table icon lists made from them.
#include "MetaDataTestSupport.h"

#include "D_Oxa_MetaData.h"
#include "Exception.h"
#include "OXA_GraphicSymbols_Imp.h"

#include <QtCore/QBuffer>
#include <QtGui/QPainter>
#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// The one-pixel margin stays transparent, so the encoded picture has a real alpha channel and
// clear corners. A 16x16 request is painted from (1, 1) to (14, 14). The painter is ended before
// the image is saved so that it no longer holds the image it draws on.
QByteArray png(QSize size, QColor colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.fillRect(QRect(QPoint(1, 1), size - QSize(2, 2)), colour);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Integer division puts this at (8, 8) in a 16x16 picture and at (24, 24) in a 48x48 one. Both lie
// well inside the area that png() fills, so neither the clear margin nor blending along a scaled
// edge disturbs the colour that is compared.
QRgb centre(const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); }

// The sets are applied in order to a new mapping. The length is then compared before the gets are
// read, so it shows the effect of the writes alone.
struct MappingCase {
  const char* name;
  QList<QPair<int, int>> sets;  // index, value
  // The expected number of cells, not the number of values set: a single write at index 0 already
  // gives 4.
  int length;
  QList<QPair<int, int>> gets;  // index, expected
};

// The lengths fit the largest of 4, index + 1 and twice the old length. From 4 cells, index 5
// gives 8, while index 9 lies beyond the doubled size and gives 10. Index 70000 first gives 70001
// cells, and 70001 then doubles that to 140002. Reading at or past the length gives -1, and so
// does a cell that was set to -1, so the two cannot be told apart.
TEST(IntToIntMappingTest, GrowsAndAnswersMinusOneForCellsNeverSet) {
  const MappingCase cases[] = {
      {"fresh", {}, 0, {{0, -1}, {100, -1}}},
      {"index 0", {{0, 5}}, 4, {{0, 5}, {1, -1}, {3, -1}, {4, -1}}},
      {"index 9 on four cells", {{0, 5}, {9, 7}}, 10, {{0, 5}, {4, -1}, {8, -1}, {9, 7}}},
      {"doubling", {{0, 1}, {5, 2}}, 8, {{5, 2}, {6, -1}, {7, -1}}},
      {"index 2 first", {{2, 3}}, 4, {{0, -1}, {2, 3}}},
      {"overwritten", {{1, 1}, {1, 2}}, 4, {{1, 2}}},
      {"far from 0", {{70000, 1}, {70001, 2}}, 140002, {{0, -1}, {69999, -1}, {70000, 1}, {70001, 2}, {70002, -1}}},
      {"below the last",
       {{100, 1}, {50, 2}, {101, 0}},
       202,
       {{49, -1}, {50, 2}, {51, -1}, {100, 1}, {101, 0}, {103, -1}}},
      {"minus one set", {{3, -1}}, 4, {{3, -1}}},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOxaIntToIntMapping m;
    for (const auto& [index, value] : c.sets) m.SetValue(index, value);
    EXPECT_EQ(m.Length(), c.length);
    for (const auto& [index, expected] : c.gets) EXPECT_EQ(m.GetValue(index), expected) << index;
  }
  TOxaIntToIntMapping m;
  // A negative index is a broken precondition for reading as well as writing. It is not answered
  // with -1, unlike an index that is too high.
  EXPECT_THROW(m.GetValue(-1), EAssertionFailed);
  EXPECT_THROW(m.SetValue(-1, 0), EAssertionFailed);
}

// SetUp runs before each test, also for the table icon tests further down, whose fixture derives
// from this one.
class GraphicSymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override { startMetaDataModules(); }
};

TEST_F(GraphicSymbolsTest, SymbolsAreFoundByNameWithoutRegardToCaseAndKeepTheirIds) {
  TOxaGraphicSymbolProvider provider;
  // The second argument decides how a miss is reported: false gives a null pointer, true throws
  // the full message for the user, including the name of the place that failed.
  EXPECT_EQ(provider.FindSymbol(QStringLiteral("Mappe"), false), nullptr);
  EXPECT_EQ(errorOf([&] { provider.FindSymbol(QStringLiteral("Mappe"), true); }),
            QStringLiteral(
                "Intern feil: \r\n\r\nKlarte ikke finne grafisk symbol med navn: Mappe\r\n\r\nVennligst kontakt "
                "support dersom dette er uventet.\r\nProblemet oppstod i: TOxaGraphicSymbolProvider.FindSymbol"));
  auto mappe = provider.FindOrCreateSymbol(QStringLiteral("Mappe"));
  auto bok = provider.FindOrCreateSymbol(QStringLiteral("Bok"));
  EXPECT_EQ(provider.FindSymbol(QStringLiteral("mappe"), true), mappe) << "found after the index is sorted again";
  // This symbol is added after a successful lookup on purpose. An index sorted once and never
  // refreshed would miss it, and a second symbol would be made on the next FindOrCreateSymbol.
  auto arkiv = provider.FindOrCreateSymbol(QStringLiteral("Arkiv"));
  EXPECT_EQ(provider.FindSymbol(QStringLiteral("ARKIV"), false), arkiv) << "a symbol added after a lookup";
  EXPECT_EQ(provider.FindSymbol(QStringLiteral("Bok"), false), bok);
  EXPECT_EQ(provider.FindOrCreateSymbol(QStringLiteral("BOK")), bok);
  EXPECT_EQ(provider.SymbolCount(), 3);
  // IDs are compared with each other and not with fixed numbers, because symbols made earlier in
  // the same program have already moved the counter. Finding an existing symbol uses up no ID: the
  // lookup of BOK comes after Arkiv was made, yet the next new symbol gets the ID right after
  // Arkiv.
  EXPECT_EQ(bok->GetID(), mappe->GetID() + 1);
  EXPECT_EQ(arkiv->GetID(), bok->GetID() + 1);

  TOxaGraphicSymbolProvider other;
  auto next = other.FindOrCreateSymbol(QStringLiteral("Mappe"));
  EXPECT_EQ(next->GetID(), arkiv->GetID() + 1) << "one counter for the whole program";
  EXPECT_GE(mappe->GetID(), 1);
}

TEST_F(GraphicSymbolsTest, ImageListsMapSymbolsToTheirLatestPicture) {
  FakeMetaData rows;
  // Appended rather than assigned, since the 16x16 pictures below need their own format to be
  // loaded too. No picture uses 99x99, which leaves a known format without an image list.
  rows.formats.rows.append({"48x48", 48, 48});
  rows.formats.rows.append({"99x99", 99, 99});
  rows.images.rows = {{"Rød", "16x16", png(QSize(16, 16), Qt::red)},
                      {"Blå", "16X16", png(QSize(16, 16), Qt::blue)},
                      {"Rød", "16x16", png(QSize(16, 16), Qt::green)},
                      {"Tom", "16x16", QVariant()},
                      {"Stor", "48x48", png(QSize(24, 24), Qt::yellow)}};
  auto model = TOXAMetaData::Create();
  auto provider = std::dynamic_pointer_cast<IOxaGraphicSymbolLoader>(model->GetGraphicSymbolProvider());
  provider->LoadFromDatabase(*rows.connection(), *model);

  // A missing picture is reported as a notice and its row is skipped, while loading goes on to the
  // row after it. No symbol is created for the skipped name either, as the lookup of Tom below
  // shows.
  EXPECT_EQ(caughtNotices(),
            QStringList{QStringLiteral("Intern feil: Ikke noe bilde for bilderaden: Tom i tabellen OXA__Image")});
  auto small = provider->FindImageList(QStringLiteral("16x16"), true);
  // Red takes index 0, blue index 1 and green index 2. The second Rød does not replace the first
  // picture in the list; only the symbol's index moves from 0 to 2.
  EXPECT_EQ(small->GetImageList()->Count(), 3) << "the same format in other letter case shares the list";
  auto red = provider->FindSymbol(QStringLiteral("Rød"), true);
  EXPECT_EQ(small->FindImageIndex(red.get(), true), 2) << "the later picture of the same name";
  EXPECT_EQ(QColor(centre(small->GetImageList()->Image(2))), QColor(Qt::green));
  EXPECT_EQ(provider->FindSymbol(QStringLiteral("Tom"), false), nullptr);

  auto big = provider->FindImageList(QStringLiteral("48x48"), true);
  const QImage scaled = big->GetImageList()->Image(0);
  EXPECT_EQ(scaled.size(), QSize(48, 48)) << "pictures take the format's size";
  EXPECT_EQ(QColor(centre(scaled)), QColor(Qt::yellow));
  EXPECT_EQ(big->GetImageList()->Icon(0).availableSizes().value(0), QSize(48, 48));
  EXPECT_EQ(big->FindImageIndex(red.get(), false), -1);
  EXPECT_EQ(errorOf([&] { big->FindImageIndex(red.get(), true); }),
            QStringLiteral(
                "Intern feil: \r\n\r\nKlarte ikke finne imageindex for: Rød i formatet: 48x48\r\n\r\nVennligst "
                "kontakt support dersom dette er uventet.\r\nProblemet oppstod i: TOxaImageList.FindImageIndex"));

  // FindImageList only looks for a list that exists, whereas GetImageList makes one on demand if
  // the format is known. An unknown format such as 64x64 therefore fails in both, but in
  // GetImageList the error comes from the search for the format.
  EXPECT_EQ(provider->FindImageList(QStringLiteral("99x99"), false), nullptr) << "a format without pictures";
  EXPECT_TRUE(errorOf([&] {
                provider->FindImageList(QStringLiteral("99x99"), true);
              }).contains(QStringLiteral("Klarte ikke å finne imagelist med navn: 99x99\r\n")));
  EXPECT_TRUE(errorOf([&] {
                provider->GetImageList(QStringLiteral("64x64"));
              }).contains(QStringLiteral("Klarte ikke finne \"grafikk-format\" med navn: 64x64\r\n")));
  EXPECT_TRUE(errorOf([&] {
                provider->GetImageList(QStringLiteral("64x64"));
              }).endsWith(QStringLiteral("Problemet oppstod i: TOxaGraphicSymbolProvider.FindGraphicFormat")));
  // The call creates the empty list that was missing above, under the name as loaded and not as
  // typed. The FindImageList call after it now succeeds, so these two lines must stay below the
  // checks for a missing list.
  EXPECT_EQ(provider->GetImageList(QStringLiteral("99X99"))->GetFormatName(), QStringLiteral("99x99"));
  EXPECT_EQ(provider->FindImageList(QStringLiteral("99x99"), true)->GetImageList()->Size(), QSize(99, 99));
}

// Each case alters one thing in fresh rows with a single table and then runs the whole build. Only
// a fragment of the message is compared, because the text around it differs with the place that
// fails.
TEST_F(GraphicSymbolsTest, LoadingFailures) {
  struct Case {
    const char* name;
    std::function<void(FakeMetaData&)> change;
    const char* error;
  };
  const Case cases[] = {
      {"a picture in a format not loaded",
       [](FakeMetaData& r) {
         r.images.rows = {{"X", "64x64", png(QSize(4, 4), Qt::red)}};
       },
       "Klarte ikke finne \"grafikk-format\" med navn: 64x64"},
      {"a picture that is none",
       [](FakeMetaData& r) {
         r.images.rows = {{"X", "16x16", QByteArray("not a picture")}};
       },
       "Bitmap image is not valid"},
      {"an icon without its column value",
       [](FakeMetaData& r) {
         // A null value is an error here, unlike an empty byte array, which another test below
         // treats as a table without an icon.
         r.largeIcons.rows = {{1, QVariant()}};
       },
       "Assertion failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMetaData rows;
    rows.addTable(1, QStringLiteral("T"));
    c.change(rows);
    auto connection = rows.connection();
    auto model = TOXAMetaData::Create();
    const QString error = errorOf([&] { model->BuildFromDatabaseConnection(connection, 1); });
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
  }
}

// A table of the application that the model left out (its name may not go into SQL) brings its
// icon along; the rest loads.
TEST_F(GraphicSymbolsTest, AnIconOfATableLeftOutOfTheModelIsPassedOver) {
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("T"));
  rows.addTable(2, QStringLiteral("T;X"));
  // The icon of the omitted table comes first, so passing over it must not end the reading before
  // the icon of table 1 is reached.
  rows.smallIcons.rows = {{2, png(QSize(16, 16), Qt::red)}, {1, png(QSize(16, 16), Qt::blue)}};
  auto model = TOXAMetaData::Create();
  EXPECT_EQ(errorOf([&] { model->BuildFromDatabaseConnection(rows.connection(), 1); }), QString());
  EXPECT_EQ(model->TableCount(), 1);
  auto provider = model->GetGraphicSymbolProvider();
  auto symbol = provider->FindSymbol(model->FindTableByID(1)->GetGraphicSymbolKey(), true);
  EXPECT_GE(provider->FindImageList(QStringLiteral("16x16"), true)->FindImageIndex(symbol.get(), false), 0);
}

TEST_F(GraphicSymbolsTest, APictureWithoutAlphaIsTransparentInTheColourOfItsBottomLeftPixel) {
  QImage bitmap(8, 8, QImage::Format_RGB32);
  bitmap.fill(Qt::magenta);
  // One blue pixel on magenta tells the mask from the picture. Rows count downwards, so the bottom
  // left pixel of this 8x8 image is (0, 7). The opposite corner has the same colour and turns
  // transparent too, while blue keeps full alpha.
  bitmap.setPixel(3, 3, qRgb(0, 0, 255));
  const QImage masked = WithTransparency(bitmap);
  EXPECT_EQ(qAlpha(masked.pixel(0, 7)), 0);
  EXPECT_EQ(qAlpha(masked.pixel(7, 0)), 0);
  EXPECT_EQ(masked.pixel(3, 3), qRgb(0, 0, 255));

  TOxaImageList list(std::make_shared<TOXAGraphicFormat>(QStringLiteral("8x8"), 8, 8));
  auto symbol = std::make_shared<TOxaGraphicSymbol>(QStringLiteral("Punkt"));
  list.AddSymbolImage(symbol.get(), bitmap);
  EXPECT_EQ(qAlpha(list.GetImageList()->Image(0).pixel(0, 0)), 0);
  // The null image fails an assertion, which comes back wrapped in a message naming the symbol.
  // The index must still be 0 afterwards, so the mapping may not change before the image is
  // accepted.
  const QString error = errorOf([&] { list.AddSymbolImage(symbol.get(), QImage()); });
  EXPECT_TRUE(error.startsWith(QStringLiteral("Metadata problem med å legge til ikon: Punkt\r\n\r\nAssertion failure")))
      << error.toStdString();
  EXPECT_EQ(list.FindImageIndex(symbol.get(), true), 0) << "a failed addition changes nothing";
}

// Table icons --------------------------------------------------------------------------------------------------

class TableIconsTest : public GraphicSymbolsTest {
 protected:
  // For builds that should succeed, since an exception from here ends the test. A test that
  // expects the build to fail creates the model itself, so that it still holds the model
  // afterwards.
  std::shared_ptr<TOXAMetaData> build(FakeMetaData& rows) {
    auto model = TOXAMetaData::Create();
    model->BuildFromDatabaseConnection(rows.connection(), 1);
    return model;
  }
  db::Session session;  // given to the queries, never used
};

TEST_F(TableIconsTest, TheBuiltInImagesComeFirst) {
  TdmOxaMetadata dm;
  // Constructing the object is enough to make it the one that Instance() returns.
  EXPECT_EQ(TdmOxaMetadata::Instance(), &dm);
  EXPECT_EQ(dm.metaTableSmallImages.Count(), 9);
  EXPECT_EQ(dm.metaTableLargeImages.Count(), 9);
  EXPECT_EQ(dm.metaTableLargeImages.Image(7).size(), QSize(32, 32));
  for (int i = 0; i < 9; ++i) {
    const QImage image = dm.metaTableSmallImages.Image(i);
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) drawn += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_GT(drawn, 8) << "image " << i << " shows something";
  }
  EXPECT_NE(dm.metaTableSmallImages.Image(7), dm.metaTableSmallImages.Image(8));
  // Overlay numbers do not follow the order of the images, so they have to go through this
  // function and cannot be used as list indexes.
  EXPECT_EQ(TdmOxaMetadata::OverlayImageIndex(0), 6);
  EXPECT_EQ(TdmOxaMetadata::OverlayImageIndex(1), 2);
  EXPECT_EQ(TdmOxaMetadata::OverlayImageIndex(2), 3);
}

TEST_F(TableIconsTest, OnlyTablesWithIconsGetAnImageOfTheirOwn) {
  FakeMetaData rows;
  rows.addTable(1, QStringLiteral("A"));
  rows.addTable(2, QStringLiteral("B"));
  rows.addTable(3, QStringLiteral("C"));
  rows.addTable(4, QStringLiteral("D"));
  // Tables 2 and 4 have usable icons and take indexes 9 and 10 after the nine built-in images,
  // making 11. Tables 1 and 3 add nothing and share the default at 7. A table has one ImageIndex
  // for both sizes, so the small and large lists must grow in step.
  rows.smallIcons.rows = {{2, png(QSize(16, 16), Qt::red)}, {4, png(QSize(16, 16), Qt::green)}, {3, QByteArray()}};
  rows.largeIcons.rows = {{2, png(QSize(32, 32), Qt::blue)}};
  auto model = build(rows);

  TdmOxaMetadata dm;
  dm.FillTableImageLists(&session, model.get());
  EXPECT_EQ(dm.metaTableSmallImages.Count(), 11);
  EXPECT_EQ(dm.metaTableLargeImages.Count(), 11);
  EXPECT_EQ(model->FindTableByID(1)->ImageIndex(), 7);
  EXPECT_EQ(model->FindTableByID(2)->ImageIndex(), 9);
  EXPECT_EQ(model->FindTableByID(3)->ImageIndex(), 7) << "an empty icon is no icon";
  EXPECT_EQ(model->FindTableByID(4)->ImageIndex(), 10);
  EXPECT_EQ(QColor(centre(dm.metaTableSmallImages.Image(9))), QColor(Qt::red));
  EXPECT_EQ(QColor(centre(dm.metaTableLargeImages.Image(9))), QColor(Qt::blue));
  EXPECT_EQ(QColor(centre(dm.metaTableSmallImages.Image(10))), QColor(Qt::green));
  EXPECT_EQ(dm.metaTableLargeImages.Image(10), dm.metaTableLargeImages.Image(7))
      << "a table with only a small icon gets the default large one at the same index";

  QImage icon;
  EXPECT_TRUE(dm.GetLargeTableIcon(model->FindTableByID(2), icon));
  EXPECT_EQ(QColor(centre(icon)), QColor(Qt::blue));
  // False means that the table has no large icon of its own, even though the large list holds a
  // default picture at its index.
  EXPECT_FALSE(dm.GetLargeTableIcon(model->FindTableByID(4), icon));
  EXPECT_FALSE(dm.SafeGetSmallTableIcon(nullptr, icon)) << "the safe form swallows the failed precondition";
  EXPECT_THROW(dm.GetSmallTableIcon(nullptr, icon), EAssertionFailed);

  // Filling is not repeatable without effect: 11 images become 13, and table 2 moves from index 9
  // to 11.
  dm.FillTableImageLists(&session, model.get());
  EXPECT_EQ(dm.metaTableSmallImages.Count(), 13) << "a second fill appends every table again";
  EXPECT_EQ(model->FindTableByID(2)->ImageIndex(), 11);
}

TEST_F(TableIconsTest, AMissingFormatStopsTheFillAndEveryTableKeepsTheDefault) {
  FakeMetaData rows;
  rows.formats.rows = {{"16x16", 16, 16}};
  // There are no large icons at all, which shows that the 32x32 list is asked for regardless.
  rows.largeIcons.rows = {};
  rows.addTable(1, QStringLiteral("A"));
  rows.smallIcons.rows = {{1, png(QSize(16, 16), Qt::red)}};
  // Without the 32x32 format the build itself stops where it asks for the large icons' list.
  auto model = TOXAMetaData::Create();
  EXPECT_TRUE(errorOf([&] {
                model->BuildFromDatabaseConnection(rows.connection(), 1);
              }).contains(QStringLiteral("Klarte ikke finne \"grafikk-format\" med navn: 32x32")));
  TdmOxaMetadata dm;
  EXPECT_TRUE(errorOf([&] {
                dm.FillTableImageLists(&session, model.get());
              }).contains(QStringLiteral("Klarte ikke å finne imagelist med navn: 32x32")));
  // The fill fails without leaving anything behind: neither an extra image nor a changed index on
  // the table, which the model kept although its build threw.
  EXPECT_EQ(dm.metaTableSmallImages.Count(), 9);
  EXPECT_EQ(model->FindTableByID(1)->ImageIndex(), 7);
}

TEST_F(TableIconsTest, CopyImageAppendsOrReplaces) {
  TOxaImageListImages list(QSize(16, 16));
  list.Add(DrawBuiltInTableImage(0, 16));
  list.Add(DrawBuiltInTableImage(7, 16));
  // A target of -1 appends, so image 1 is copied to the new index 2. A target of 0 or more
  // overwrites that image and leaves the count alone.
  TdmOxaMetadata::CopyImage(&list, 1, -1);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Image(2), list.Image(1));
  TdmOxaMetadata::CopyImage(&list, 0, 1);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Image(1), list.Image(0));
  EXPECT_THROW(TdmOxaMetadata::CopyImage(nullptr, 0, -1), EAssertionFailed);
}

}  // namespace
