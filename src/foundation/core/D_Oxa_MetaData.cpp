/*
 * Draws the built-in icons and keeps two parallel image lists, small and large, in which one index
 * stands for the same table. The constructor puts the built-in images first in both lists.
 * FillTableImageLists then takes each table's icons from the graphic symbol provider, appends to
 * both lists together and stores the shared index in the table. The provider must therefore be set
 * and loaded before a fill.
 */
#include "D_Oxa_MetaData.h"

#include "OXA_Basis.h"
#include "OXA_MetaDataModel.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace oxa {

namespace {

// The first module made holds this place; later ones don't replace it, and its destruction leaves
// null even if others still live.
TdmOxaMetadata* g_instance = nullptr;

// Drawn on a grid of 16 units, so both sizes share one drawing.
void drawImage(QPainter& p, int index) {
  const QColor ink(0x30, 0x40, 0x58);
  p.setPen(QPen(ink, 1.0));
  switch (index) {
    case 0:  // a closed folder
      p.setBrush(QColor(0xe8, 0xc0, 0x50));
      p.drawRect(QRectF(1.5, 4.5, 13, 9));
      p.drawRect(QRectF(1.5, 3.5, 5, 2));
      break;
    case 1:  // an open folder
      p.setBrush(QColor(0xf0, 0xd0, 0x70));
      p.drawPolygon(QPolygonF({QPointF(1.5, 4.5), QPointF(6.5, 4.5), QPointF(7.5, 5.5), QPointF(13.5, 5.5),
                               QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
      p.setBrush(QColor(0xf8, 0xe0, 0x90));
      p.drawPolygon(QPolygonF({QPointF(3.5, 8.5), QPointF(15.5, 8.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
      break;
    case 2:  // overlay: new (a star in the lower left corner)
      p.setBrush(QColor(0xf0, 0xc0, 0x00));
      p.drawPolygon(
          QPolygonF({QPointF(3, 9), QPointF(4, 11.5), QPointF(6.5, 11.5), QPointF(4.5, 13), QPointF(5.5, 15.5),
                     QPointF(3, 14), QPointF(0.5, 15.5), QPointF(1.5, 13), QPointF(-0.5, 11.5), QPointF(2, 11.5)}));
      break;
    case 3:  // overlay: locked (a padlock in the lower left corner)
      p.setBrush(QColor(0xc0, 0x90, 0x20));
      p.drawRect(QRectF(0.5, 11.5, 6, 4));
      p.setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree from three o'clock, so 180 * 16 is the
      // upper half circle, the shackle.
      p.drawArc(QRectF(1.5, 8.5, 4, 5), 0, 180 * 16);
      break;
    case 4:  // a list
      p.setBrush(Qt::white);
      p.drawRect(QRectF(2.5, 1.5, 11, 13));
      // Draws lines at 4.5, 7.5 and 10.5; the half units centre a line one unit wide on a pixel
      // row at size 16.
      for (int y = 4; y <= 12; y += 3) p.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
      break;
    case 5:  // a search
      p.setBrush(QColor(0xd0, 0xe8, 0xff));
      p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
      p.setPen(QPen(ink, 2.0));
      p.drawLine(QPointF(9, 9), QPointF(14.5, 14.5));
      break;
    case 6:  // overlay: a link (an arrow in the lower left corner)
      p.setBrush(Qt::white);
      p.drawRect(QRectF(0.5, 9.5, 6, 6));
      p.setPen(QPen(QColor(0x00, 0x60, 0xc0), 1.5));
      p.drawLine(QPointF(2, 14), QPointF(5, 11));
      p.drawLine(QPointF(3, 11), QPointF(5, 11));
      p.drawLine(QPointF(5, 11), QPointF(5, 13));
      break;
    case 7:  // a table: a grid with a header row
    case 8:  // a reference table: the same grid, the header in another colour
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 2.5, 13, 11));
      p.fillRect(QRectF(2, 3, 12, 3), index == 7 ? QColor(0x50, 0x80, 0xc0) : QColor(0x40, 0xa0, 0x60));
      for (int y = 8; y <= 11; y += 3) p.drawLine(QPointF(1.5, y + 0.5), QPointF(14.5, y + 0.5));
      // Drawn after the header is filled, otherwise the fill would cover the top of the column
      // line.
      p.drawLine(QPointF(6.5, 2.5), QPointF(6.5, 13.5));
      break;
    // An unknown index draws nothing, which leaves the image fully transparent.
    default: break;
  }
}

}  // namespace

QImage DrawBuiltInTableImage(int index, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Maps the 16 units onto the size asked for: at 32 the factor is 2, and a pen of 1 unit becomes
  // 2 pixels wide.
  p.scale(size / 16.0, size / 16.0);
  drawImage(p, index);
  p.end();
  return image;
}

TdmOxaMetadata::TdmOxaMetadata(QObject* owner) : QObject(owner) {
  // Filling both lists in one loop gives each built-in image the same index in both.
  for (int i = 0; i < BuiltInImageCount; ++i) {
    metaTableSmallImages.Add(DrawBuiltInTableImage(i, 16));
    metaTableLargeImages.Add(DrawBuiltInTableImage(i, 32));
  }
  qryHentLiteIkon.setSql(QStringLiteral("select tabell_id, ikon_lite from skjema__tabell where tabell_id=:tabell_id"));
  qryHentLiteIkon.declareVariable(QStringLiteral("tabell_id"), db::DataType::Integer);
  qryHentStortIkon.setSql(
      QStringLiteral("select tabell_id, ikon_stort from skjema__tabell where tabell_id=:tabell_id"));
  qryHentStortIkon.declareVariable(QStringLiteral("tabell_id"), db::DataType::Integer);
  if (!g_instance) g_instance = this;
}

TdmOxaMetadata::~TdmOxaMetadata() {
  if (g_instance == this) g_instance = nullptr;
}

TdmOxaMetadata* TdmOxaMetadata::Instance() { return g_instance; }

int TdmOxaMetadata::OverlayImageIndex(int overlay) {
  static const int overlays[] = {6, 2, 3};
  OXA_ASSERT(overlay >= 0 && overlay < 3);
  return overlays[overlay];
}

void TdmOxaMetadata::FillTableImageLists(db::Session* session, IOXAMetaData* model) {
  OXA_ASSERT(session);
  OXA_ASSERT(model);
  std::shared_ptr<IOxaGraphicSymbolProvider> provider = GetGraphicSymbolProvider();
  OXA_ASSERT(provider);
  // Kept as members because the small and large getters read from them; until the first fill they
  // are null.
  m_smallSymbols = provider->FindImageList(QStringLiteral("16x16"), true);
  m_largeSymbols = provider->FindImageList(QStringLiteral("32x32"), true);
  qryHentLiteIkon.setSession(session);
  qryHentStortIkon.setSession(session);

  QImage small;
  QImage large;
  for (int i = 0; i < model->TableCount(); ++i) {
    TOxaMetaData_Table* table = model->GetTable(i);
    const bool hasSmall = SafeGetSmallTableIcon(table, small);
    const bool hasLarge = SafeGetLargeTableIcon(table, large);
    OXA_ASSERT(metaTableSmallImages.Count() == metaTableLargeImages.Count());
    // A table without an icon in either size keeps the image index it already had.
    if (!hasSmall && !hasLarge) continue;
    // Must precede the appends, since the count is the index the next image gets: after nine
    // built-in images the first table with an icon gets 9, the next 10.
    table->SetImageIndex(metaTableSmallImages.Count());
    // Each list gets exactly one image per round. A missing size is filled with a copy of the
    // default table image, otherwise the lists would drift apart and later indexes would show the
    // wrong icon in one of them.
    if (hasSmall) metaTableSmallImages.Add(small);
    else CopyImage(&metaTableSmallImages, DefaultTableImage, -1);
    if (hasLarge) metaTableLargeImages.Add(large);
    else CopyImage(&metaTableLargeImages, DefaultTableImage, -1);
  }
}

bool TdmOxaMetadata::GetTableIcon(TOxaMetaData_Table* table, IOxaImageList* symbolList, QImage& image) {
  OXA_ASSERT(table);
  OXA_ASSERT(symbolList);
  OXA_ASSERT(symbolList->GetImageList());
  std::shared_ptr<IOxaGraphicSymbolProvider> provider = GetGraphicSymbolProvider();
  OXA_ASSERT(provider);
  std::shared_ptr<IOXAGraphicSymbol> symbol = provider->FindSymbol(table->GetGraphicSymbolKey(), false);
  // There are two ways to have no icon: no symbol at all, or a symbol without a picture in this
  // format. A table with only a small icon has a symbol, but its index in the 32x32 list is -1.
  // The image is left untouched in both cases.
  if (!symbol) return false;
  const int index = symbolList->FindImageIndex(symbol.get(), false);
  if (index == -1) return false;
  image = symbolList->GetImageList()->Image(index);
  return true;
}

bool TdmOxaMetadata::GetSmallTableIcon(TOxaMetaData_Table* table, QImage& image) {
  return GetTableIcon(table, m_smallSymbols.get(), image);
}

bool TdmOxaMetadata::GetLargeTableIcon(TOxaMetaData_Table* table, QImage& image) {
  return GetTableIcon(table, m_largeSymbols.get(), image);
}

bool TdmOxaMetadata::SafeGetSmallTableIcon(TOxaMetaData_Table* table, QImage& image) {
  // Any exception counts as having no icon, so one failing table doesn't stop the fill for the
  // rest.
  try {
    return GetSmallTableIcon(table, image);
  } catch (...) {
    return false;
  }
}

bool TdmOxaMetadata::SafeGetLargeTableIcon(TOxaMetaData_Table* table, QImage& image) {
  try {
    return GetLargeTableIcon(table, image);
  } catch (...) {
    return false;
  }
}

void TdmOxaMetadata::CopyImage(TOxaImageListImages* imageList, int index, int targetIndex) {
  OXA_ASSERT(imageList);
  // A deep copy gives the new entry its own pixels instead of sharing those of the source image.
  const QImage copy = imageList->Image(index).copy();
  if (targetIndex == -1) imageList->Add(copy);
  else imageList->Replace(targetIndex, copy);
}

}  // namespace oxa
