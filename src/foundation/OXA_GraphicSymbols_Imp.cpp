/*
 * Keeps pictures under symbol names, one image list per format, and fills them from the metadata
 * tables. A name, compared without regard to case, leads to a symbol with a numeric id; each list
 * maps that id to the position of its own picture, so one symbol can have a picture in several
 * sizes. Stored bytes are decoded, given transparency, scaled to the size of the format and
 * appended. Formats must be loaded before pictures, because a list takes its size from its format,
 * and the model must already hold its tables when their icons are read.
 */
#include "OXA_GraphicSymbols_Imp.h"

#include "OXA_Basis.h"
#include "OXA_MetaData_Imp.h"

#include <QtGui/QPixmap>

#include <algorithm>

namespace oxa {

namespace {

// Null until a provider is set and again after finalizing; callers that took a shared pointer keep
// the provider alive beyond that.
std::shared_ptr<IOxaGraphicSymbolProvider> g_provider;
int g_lastSymbolID = 0;

// Compares names only, so a probe with any position finds its entry.
bool lessCI(const QPair<QString, int>& a, const QPair<QString, int>& b) {
  return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
}

}  // namespace

std::shared_ptr<IOxaGraphicSymbolProvider> GetGraphicSymbolProvider() { return g_provider; }
void SetGraphicSymbolProvider(std::shared_ptr<IOxaGraphicSymbolProvider> provider) { g_provider = std::move(provider); }
void FinalizeOXA_GraphicSymbols() { g_provider.reset(); }

// TOxaImageListImages --------------------------------------------------------------------------------

int TOxaImageListImages::Add(const QImage& image) {
  OXA_ASSERT(!image.isNull());
  // A picture of another size is stretched without keeping its proportions: 32 x 16 put into a 16
  // x 16 list is squeezed to half its width.
  m_images.append(image.size() == m_size
                      ? image
                      : image.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  return int(m_images.size()) - 1;
}

// The other positions stay as they are, so indexes handed out earlier remain valid.
void TOxaImageListImages::Replace(int index, const QImage& image) {
  OXA_ASSERT(index >= 0 && index < m_images.size() && !image.isNull());
  m_images[index] =
      image.size() == m_size ? image : image.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage TOxaImageListImages::Image(int index) const {
  OXA_ASSERT(index >= 0 && index < m_images.size());
  return m_images.at(index);
}

QIcon TOxaImageListImages::Icon(int index) const { return QIcon(QPixmap::fromImage(Image(index))); }

// Pictures ----------------------------------------------------------------------------------------------

QImage LoadBitmapFromBytes(const QByteArray& bytes) {
  QImage image;
  // No format is named, so Qt detects it from the content; empty or unreadable bytes end in the
  // exception.
  if (!image.loadFromData(bytes)) throw Exception(QStringLiteral("Bitmap image is not valid"));
  return image;
}

QImage WithTransparency(const QImage& bitmap) {
  // An alpha channel counts even when every pixel is opaque; such a picture comes back unchanged.
  if (bitmap.hasAlphaChannel()) return bitmap;
  // The conversion gives 32 bits per pixel, which the cast of the scan lines to QRgb below relies
  // on.
  QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
  // Row 0 is the top, so height - 1 is the bottom row. The colour is read before the loop, which
  // overwrites this very pixel.
  const QRgb transparent = image.pixel(0, image.height() - 1);
  for (int y = 0; y < image.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // The match is exact and covers the whole picture: an enclosed area of the same colour turns
    // transparent too, while a slightly different shade stays opaque.
    for (int x = 0; x < image.width(); ++x)
      if (line[x] == transparent) line[x] = qRgba(0, 0, 0, 0);
  }
  return image;
}

// TOxaGraphicSymbol ---------------------------------------------------------------------------------------

TOxaGraphicSymbol::TOxaGraphicSymbol(const QString& name) : m_name(name), m_id(++g_lastSymbolID) {}

// TOxaIntToIntMapping -------------------------------------------------------------------------------------

void TOxaIntToIntMapping::SetValue(int index, int value) {
  OXA_ASSERT(index >= 0);
  if (index >= m_values.size()) {
    // At least doubles, so that rising ids don't resize on each call. Setting index 5 in an empty
    // mapping gives max(6, 4) = 6 cells, with 0 to 4 holding -1; setting index 6 next gives max(7,
    // 12) = 12.
    const int grown = m_values.isEmpty() ? 4 : int(m_values.size()) * 2;
    m_values.resize(std::max(index + 1, grown), -1);
  }
  m_values[index] = value;
}

int TOxaIntToIntMapping::GetValue(int index) {
  OXA_ASSERT(index >= 0);
  // Reading past the end answers like a cell never set and doesn't grow the array.
  if (index >= m_values.size()) return -1;
  return m_values.at(index);
}

// TOxaImageList -------------------------------------------------------------------------------------------

TOxaImageList::TOxaImageList(std::shared_ptr<IOXAGraphicFormat> format)
    : m_mapping(std::make_shared<TOxaIntToIntMapping>()), m_format(std::move(format)) {
  // Tests the member, since the parameter has been moved from; the next line dereferences it.
  OXA_ASSERT(m_format);
  m_images = std::make_unique<TOxaImageListImages>(QSize(m_format->GetWidth(), m_format->GetHeight()));
}

QString TOxaImageList::GetFormatName() { return m_format->GetName(); }

int TOxaImageList::FindImageIndex(IOXAGraphicSymbol* symbol, bool required) {
  OXA_ASSERT(symbol);
  OXA_ASSERT(m_mapping);
  // The symbol id is the index into the mapping, and -1 means that this format has no picture for
  // the symbol.
  const int index = m_mapping->GetValue(symbol->GetID());
  if (index == -1 && required)
    RaiseInternalError(QStringLiteral("Klarte ikke finne imageindex for: ") + symbol->GetName() +
                           QStringLiteral(" i formatet: ") + m_format->GetName(),
                       QStringLiteral("TOxaImageList.FindImageIndex"));
  return index;
}

// Adding a second picture for a symbol appends it and points the mapping at the new one; the
// earlier picture keeps its place in the list, so other positions don't shift.
void TOxaImageList::AddSymbolImage(IOXAGraphicSymbol* symbol, const QImage& bitmap) {
  OXA_ASSERT(symbol);
  try {
    // The checks stand inside the try so that their failure is also reported with the name of the
    // symbol.
    OXA_ASSERT(!bitmap.isNull());
    OXA_ASSERT(m_images);
    OXA_ASSERT(m_mapping);
    // The count before the append is the position the picture will get.
    const int position = m_images->Count();
    // Transparency comes before the scaling in Add: smooth scaling blends neighbouring colours,
    // and blended pixels would no longer equal the corner colour.
    const QImage masked = WithTransparency(bitmap);
    m_mapping->SetValue(symbol->GetID(), position);
    m_images->Add(masked);
  } catch (const Exception& e) {
    const QString text = QStringLiteral("Metadata problem med å legge til ikon: ") + symbol->GetName() +
                         QStringLiteral("\r\n\r\n") + e.message();
    // Keeps the kind of error, so a caller that tells assertion failures from other exceptions
    // still can.
    if (dynamic_cast<const EAssertionFailed*>(&e)) throw EAssertionFailed(text);
    throw Exception(text);
  }
}

// TOxaGraphicSymbolProvider -------------------------------------------------------------------------------

std::shared_ptr<IOXAGraphicSymbol> TOxaGraphicSymbolProvider::FindSymbol(const QString& name, bool required) {
  // The binary search below needs sorted names; sorting waits until a lookup follows an append.
  if (m_indexNeedsSorting) {
    std::stable_sort(m_nameIndex.begin(), m_nameIndex.end(), lessCI);
    m_indexNeedsSorting = false;
  }
  const QPair<QString, int> probe(name, -1);
  auto it = std::lower_bound(m_nameIndex.begin(), m_nameIndex.end(), probe, lessCI);
  // The search stops at the first name not below the one sought, which may be another name: with
  // "Folder" and "List" stored, "Key" lands on "List" and is rejected here.
  if (it != m_nameIndex.end() && QString::compare(it->first, name, Qt::CaseInsensitive) == 0)
    return m_symbols.at(it->second);
  if (required)
    RaiseInternalError(QStringLiteral("Klarte ikke finne grafisk symbol med navn: ") + name,
                       QStringLiteral("TOxaGraphicSymbolProvider.FindSymbol"));
  return nullptr;
}

std::shared_ptr<IOXAGraphicSymbol> TOxaGraphicSymbolProvider::FindOrCreateSymbol(const QString& name) {
  std::shared_ptr<IOXAGraphicSymbol> symbol = FindSymbol(name, false);
  if (symbol) return symbol;
  symbol = std::make_shared<TOxaGraphicSymbol>(name);
  // The size before the append is the position of the new symbol. Symbols themselves are never
  // reordered, so positions in the index survive its sorting.
  m_nameIndex.append(qMakePair(name, int(m_symbols.size())));
  m_symbols.append(symbol);
  m_indexNeedsSorting = true;
  return symbol;
}

std::shared_ptr<IOxaImageList> TOxaGraphicSymbolProvider::FindImageList(const QString& formatName, bool required) {
  for (const auto& list : m_imageLists)
    if (QString::compare(list->GetFormatName(), formatName, Qt::CaseInsensitive) == 0) return list;
  if (required)
    RaiseInternalError(QStringLiteral("Klarte ikke å finne imagelist med navn: ") + formatName,
                       QStringLiteral("TOxaGraphicSymbolProvider.FindImageList"));
  return nullptr;
}

std::shared_ptr<IOXAGraphicFormat> TOxaGraphicSymbolProvider::FindGraphicFormat(const QString& name, bool required) {
  for (const auto& format : m_formats)
    if (QString::compare(format->GetName(), name, Qt::CaseInsensitive) == 0) return format;
  if (required)
    RaiseInternalError(QStringLiteral("Klarte ikke finne \"grafikk-format\" med navn: ") + name,
                       QStringLiteral("TOxaGraphicSymbolProvider.FindGraphicFormat"));
  return nullptr;
}

std::shared_ptr<IOxaImageList> TOxaGraphicSymbolProvider::GetImageList(const QString& formatName) {
  std::shared_ptr<IOxaImageList> list = FindImageList(formatName, false);
  if (list) return list;
  // An unknown format raises here, so no list is made without one.
  list = std::make_shared<TOxaImageList>(FindGraphicFormat(formatName, true));
  m_imageLists.append(list);
  return list;
}

void TOxaGraphicSymbolProvider::LoadFromDatabase(IOxaMetaDataConnection& connection, IOXAMetaData& model) {
  auto wait = TOxaWaitManager::CreateWait();
  // 1. Formats.
  {
    // Must come first: the steps below make image lists through GetImageList, which raises for a
    // format not yet in m_formats.
    auto rows = connection.OpenRows(QStringLiteral("SELECT * FROM OXA_METADATA.OXA__IMAGE_FORMAT"));
    for (; !rows->Eof(); rows->Next())
      m_formats.append(std::make_shared<TOXAGraphicFormat>(rows->AsString(QStringLiteral("NAME")),
                                                           int(rows->AsInteger(QStringLiteral("HEIGHT"))),
                                                           int(rows->AsInteger(QStringLiteral("WIDTH")))));
  }

  // 2. Named pictures, in format order, so that consecutive rows share one image list.
  {
    const QString lob = QStringLiteral("lobColumn");
    auto rows = connection.OpenRows(QStringLiteral(
        "select Name, Format, compat.getcontent(T.IMAGE) lobColumn from OXA_METADATA.OXA__IMAGE T order by format"));
    std::shared_ptr<IOxaImageList> list;
    for (; !rows->Eof(); rows->Next()) {
      const QString name = rows->AsString(QStringLiteral("Name"));
      // A row without a picture is reported and skipped, whereas bytes that can't be decoded raise
      // and end the load.
      if (!rows->HasField(lob) || rows->IsNull(lob)) {
        ShowMetaDataNotice(QStringLiteral("Intern feil: Ikke noe bilde for bilderaden: ") + name +
                           QStringLiteral(" i tabellen OXA__Image"));
        continue;
      }
      const QImage bitmap = LoadBitmapFromBytes(rows->AsBytes(lob));
      const QString format = rows->AsString(QStringLiteral("Format"));
      // Looks the list up only when the format changes: rows with 16x16, 16x16 and 32x32 cause two
      // lookups.
      if (!list || QString::compare(list->GetFormatName(), format, Qt::CaseInsensitive) != 0)
        list = GetImageList(format);
      // The same name in another format finds the symbol already made, so one id serves both
      // lists.
      std::shared_ptr<IOXAGraphicSymbol> symbol = FindOrCreateSymbol(name);
      list->AddSymbolImage(symbol.get(), bitmap);
    }
  }

  // 3. The icons of the application's tables.
  const QString filter = QStringLiteral("tabell_id in (SELECT TABELL_ID FROM MA_SKJEMA__TABELL_FOR_APPL WHERE "
                                        "APPLIKASJON_ID = %1)")
                             .arg(model.GetApplicationID());
  // Both selects call their icon column lobColumn, which lets LoadTableIcons read either size.
  LoadTableIcons(connection, model,
                 QStringLiteral("select Tabell_ID, ikon_lite lobColumn from OXA_METADATA.skjema__tabell T where "
                                "ikon_lite is not null and ") +
                     filter,
                 QStringLiteral("16x16"));
  LoadTableIcons(connection, model,
                 QStringLiteral("select Tabell_ID, ikon_stort lobColumn from OXA_METADATA.skjema__tabell T where "
                                "ikon_stort is not null and ") +
                     filter,
                 QStringLiteral("32x32"));
}

void TOxaGraphicSymbolProvider::LoadTableIcons(IOxaMetaDataConnection& connection, IOXAMetaData& model,
                                               const QString& sql, const QString& formatName) {
  const QString lob = QStringLiteral("lobColumn");
  // The list is made even when no row follows; TdmOxaMetadata::FillTableImageLists later requires
  // both the 16x16 and the 32x32 list to exist.
  std::shared_ptr<IOxaImageList> list = GetImageList(formatName);
  auto rows = connection.OpenRows(sql);
  for (; !rows->Eof(); rows->Next()) {
    TOxaMetaData_Table* table = model.FindTableByID(int(rows->AsInteger(QStringLiteral("Tabell_ID"))));
    OXA_ASSERT(table);
    OXA_ASSERT(rows->HasField(lob));
    // The select already leaves out null icons, so a null here is an error; an icon of zero length
    // can still arrive and is skipped below.
    OXA_ASSERT(!rows->IsNull(lob));
    const QByteArray bytes = rows->AsBytes(lob);
    if (bytes.isEmpty()) continue;
    // TdmOxaMetadata::GetTableIcon searches by this same key, so the two must agree.
    std::shared_ptr<IOXAGraphicSymbol> symbol = FindOrCreateSymbol(table->GetGraphicSymbolKey());
    list->AddSymbolImage(symbol.get(), LoadBitmapFromBytes(bytes));
  }
}

}  // namespace oxa
