/*
 * Loads pictures from the metadata database and hands them out by symbol and format. A name leads
 * through the provider's sorted index to a symbol, and the symbol's id leads through an image
 * list's mapping to a position among its pictures. Stored bytes get only a signature check while
 * loading; the first Image or Icon call decodes them, applies transparency, fits them to the
 * list's size and keeps the result. Formats must be loaded before any image list is made, because
 * a list takes its size from its format.
 */
#include "OXA_GraphicSymbols_Imp.h"

#include "L1DebugWindow.h"
#include "L1String.h"
#include "OXA_Basis.h"
#include "OXA_MetaDataModel.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtGui/QPixmap>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace oxa {

namespace {

std::shared_ptr<IOxaGraphicSymbolProvider> g_provider;
int g_lastSymbolID = 0;

// The format of a stored symbol by its first bytes, for the formats Qt reads itself. Left to Qt
// to find, the format would be asked of every picture plugin, each loaded for the question, which
// costs the start-up more than the symbols themselves.
const char* PictureFormatOf(const QByteArray& bytes) {
  if (bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8))) return "PNG";
  if (bytes.startsWith("BM")) return "BMP";
  // Null makes DecodePicture fall back on Qt's own search for the format, as for GIF, JPEG and
  // TIFF.
  return nullptr;
}

// Reads a stored picture. One whose format its first bytes show is read by Qt's own reader of
// that format alone: a reader that may look for the format, even when told it, first asks every
// picture plugin, each loaded (with the libraries it needs) for the question.
bool DecodePicture(const QByteArray& bytes, QImage& image) {
  const char* format = PictureFormatOf(bytes);
  if (!format) return image.loadFromData(bytes);
  // QBuffer needs a pointer to a non-const array. The copy shares its data with the original, so
  // no picture bytes are duplicated.
  QByteArray data = bytes;
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return false;
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  return reader.read(&image);
}

// The index holds the names case-folded, so comparing them is comparing without regard to case.
bool lessFolded(const QPair<QString, int>& a, const QPair<QString, int>& b) { return a.first < b.first; }

}  // namespace

std::shared_ptr<IOxaGraphicSymbolProvider> GetGraphicSymbolProvider() { return g_provider; }
void SetGraphicSymbolProvider(std::shared_ptr<IOxaGraphicSymbolProvider> provider) { g_provider = std::move(provider); }
void FinalizeOXA_GraphicSymbols() { g_provider.reset(); }

// TOxaImageListImages --------------------------------------------------------------------------------

QImage TOxaImageListImages::Fitted(const QImage& image) const {
  // Proportions are not kept: a 32x16 picture in a 16x16 list is squeezed to half its width.
  return image.size() == m_size ? image : image.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int TOxaImageListImages::Add(const QImage& image) {
  OXA_ASSERT(!image.isNull());
  m_entries.append(Entry{Fitted(image), {}, {}});
  return int(m_entries.size()) - 1;
}

int TOxaImageListImages::AddEncoded(const QByteArray& bytes) {
  // Image takes non-empty bytes as the mark of a picture not yet decoded, so an empty array would
  // pass for a decoded entry with a null image.
  OXA_ASSERT(!bytes.isEmpty());
  m_entries.append(Entry{QImage(), bytes, {}});
  return int(m_entries.size()) - 1;
}

void TOxaImageListImages::Replace(int index, const QImage& image) {
  OXA_ASSERT(index >= 0 && index < m_entries.size() && !image.isNull());
  // The whole entry is renewed. Bytes left waiting would be decoded over the new picture, and a
  // cached icon would go on showing the old one.
  m_entries[index] = Entry{Fitted(image), {}, {}};
}

QImage TOxaImageListImages::Image(int index) const {
  OXA_ASSERT(index >= 0 && index < m_entries.size());
  // The entries are mutable, so this const method can decode on first use and store the result.
  Entry& entry = m_entries[index];
  if (!entry.encoded.isEmpty()) {
    QImage decoded;
    if (DecodePicture(entry.encoded, decoded)) {
      // Transparency comes before scaling: smooth scaling blends the background colour into its
      // neighbours, and the exact colour match would then miss the blended pixels.
      entry.image = Fitted(WithTransparency(decoded));
    } else {
      DebugWindow().Warning(QStringLiteral("Bildet i posisjon %1 kunne ikke leses").arg(index));
      entry.image = QImage(m_size, QImage::Format_ARGB32);
      // A QImage made from a size alone has uninitialised pixels.
      entry.image.fill(Qt::transparent);
    }
    // Cleared after a failure too, so an unreadable picture is warned about once and stays blank
    // instead of being tried at each drawing.
    entry.encoded.clear();
  }
  return entry.image;
}

QIcon TOxaImageListImages::Icon(int index) const {
  // Goes first because it checks the index and decodes waiting bytes, which the entry access and
  // the icon below depend on.
  const QImage image = Image(index);
  Entry& entry = m_entries[index];
  if (entry.icon.isNull()) entry.icon = QIcon(QPixmap::fromImage(image));
  return entry.icon;
}

// Pictures ----------------------------------------------------------------------------------------------

void CheckPictureBytes(const QByteArray& bytes) {
  // The two TIFF signatures contain a zero byte and need their length given: without it "MM\0*"
  // would end after "MM". Only these opening bytes are compared, so a truncated file passes here
  // and turns blank when Image decodes it.
  static const QByteArray signatures[] = {
      QByteArray("\x89PNG\r\n\x1a\n", 8), QByteArray("BM"),       QByteArray("GIF8"),
      QByteArray("\xff\xd8\xff"),         QByteArray("II*\0", 4), QByteArray("MM\0*", 4)};
  for (const QByteArray& signature : signatures)
    if (bytes.startsWith(signature)) return;
  throw Exception(QStringLiteral("Bitmap image is not valid"));
}

QImage WithTransparency(const QImage& bitmap) {
  // An alpha channel counts even if every pixel is opaque; such a picture keeps its background.
  if (bitmap.hasAlphaChannel()) return bitmap;
  QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
  // Row 0 is the top, so a 16x16 picture is sampled at (0, 15). The picture must not be empty. The
  // colour is held by value, so clearing the sampled pixel itself does not disturb the
  // comparisons.
  const QRgb transparent = image.pixel(0, image.height() - 1);
  for (int y = 0; y < image.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (line[x] == transparent) line[x] = qRgba(0, 0, 0, 0);
  }
  return image;
}

// TOxaGraphicSymbol ---------------------------------------------------------------------------------------

TOxaGraphicSymbol::TOxaGraphicSymbol(const QString& name) : m_name(name), m_id(++g_lastSymbolID) {}

// TOxaIntToIntMapping -------------------------------------------------------------------------------------

TOxaIntToIntMapping::~TOxaIntToIntMapping() { std::free(m_cells); }

// Growth by example: index 2 in an empty array gives max(3, 4) = 4 cells, index 9 then gives
// max(10, 8) = 10, and index 10 gives max(11, 20) = 20.
void TOxaIntToIntMapping::SetValue(int index, int value) {
  OXA_ASSERT(index >= 0);
  if (index >= m_length) {
    const int length = std::max(index + 1, m_length == 0 ? 4 : m_length * 2);
    int* cells = static_cast<int*>(std::calloc(size_t(length), sizeof(int)));
    // The old array is still in place here, so running out of memory leaves the mapping as it was.
    if (!cells) throw std::bad_alloc();
    if (m_length > 0) std::memcpy(cells, m_cells, size_t(m_length) * sizeof(int));
    std::free(m_cells);
    m_cells = cells;
    m_length = length;
  }
  // Position 0 is stored as 1, which keeps it apart from an unset cell. Setting -1 stores 0 and so
  // unsets the cell, which AddToList uses to undo a first addition.
  m_cells[index] = value + 1;
}

int TOxaIntToIntMapping::GetValue(int index) {
  OXA_ASSERT(index >= 0);
  // Reading past the end does not grow the array; ids of symbols newer than the last one mapped
  // here end up in this case.
  if (index >= m_length) return -1;
  return m_cells[index] - 1;
}

// TOxaImageList -------------------------------------------------------------------------------------------

TOxaImageList::TOxaImageList(std::shared_ptr<IOXAGraphicFormat> format)
    : m_mapping(std::make_shared<TOxaIntToIntMapping>()), m_format(std::move(format)) {
  OXA_ASSERT(m_format);
  // Made in the body because m_images is declared before m_format and would be initialised before
  // it. QSize takes the width first, while TOXAGraphicFormat's constructor takes the height first.
  m_images = std::make_unique<TOxaImageListImages>(QSize(m_format->GetWidth(), m_format->GetHeight()));
}

QString TOxaImageList::GetFormatName() { return m_format->GetName(); }

int TOxaImageList::FindImageIndex(IOXAGraphicSymbol* symbol, bool required) {
  OXA_ASSERT(symbol);
  OXA_ASSERT(m_mapping);
  // Ids are shared by all formats, so a symbol known to the provider can still give -1 here when
  // it has no picture in this format.
  const int index = m_mapping->GetValue(symbol->GetID());
  if (index == -1 && required)
    RaiseInternalError(QStringLiteral("Klarte ikke finne imageindex for: ") + symbol->GetName() +
                           QStringLiteral(" i formatet: ") + m_format->GetName(),
                       QStringLiteral("TOxaImageList.FindImageIndex"));
  return index;
}

// Maps the symbol to the next free position, then lets the callback append the picture there. A
// symbol added again points to its newest picture: one at position 3 in a list of 10 moves to 10,
// and the picture at 3 stays so that other positions hold.
void TOxaImageList::AddToList(IOXAGraphicSymbol* symbol, const std::function<int()>& add) {
  OXA_ASSERT(symbol);
  try {
    OXA_ASSERT(m_images);
    OXA_ASSERT(m_mapping);
    const int position = m_images->Count();
    // The mapping first: a cell beyond the array grows it, and that is what can fail.
    const int previous = m_mapping->GetValue(symbol->GetID());
    m_mapping->SetValue(symbol->GetID(), position);
    try {
      const int added = add();
      // The mapping already promises this position, so the callback must append exactly one
      // picture and answer where it went.
      OXA_ASSERT(added == position);
    } catch (...) {
      // The cell exists by now, so restoring it cannot need memory. A symbol new to this list goes
      // back to -1.
      m_mapping->SetValue(symbol->GetID(), previous);
      throw;
    }
  } catch (const Exception& e) {
    const QString text = QStringLiteral("Metadata problem med å legge til ikon: ") + symbol->GetName() +
                         QStringLiteral("\r\n\r\n") + e.message();
    // The rethrow keeps assertion failures distinguishable from bad picture data. A std::bad_alloc
    // is not caught here and passes on without the added text.
    if (dynamic_cast<const EAssertionFailed*>(&e)) throw EAssertionFailed(text);
    throw Exception(text);
  }
}

void TOxaImageList::AddSymbolImage(IOXAGraphicSymbol* symbol, const QImage& bitmap) {
  AddToList(symbol, [&] {
    OXA_ASSERT(!bitmap.isNull());
    return m_images->Add(WithTransparency(bitmap));
  });
}

void TOxaImageList::AddSymbolImageBytes(IOXAGraphicSymbol* symbol, const QByteArray& bytes) {
  AddToList(symbol, [&] {
    // Checked inside the callback, so a refusal also restores the mapping and gets the symbol's
    // name in its message.
    CheckPictureBytes(bytes);
    return m_images->AddEncoded(bytes);
  });
}

// TOxaGraphicSymbolProvider -------------------------------------------------------------------------------

std::shared_ptr<IOXAGraphicSymbol> TOxaGraphicSymbolProvider::FindFolded(const QString& folded) const {
  // The -1 is a filler; lessFolded compares names only.
  const QPair<QString, int> probe(folded, -1);
  auto it = std::lower_bound(m_nameIndex.begin(), m_nameIndex.end(), probe, lessFolded);
  // lower_bound gives the first name not less than the one sought, which may be a different name,
  // hence the equality test.
  if (it != m_nameIndex.end() && it->first == folded) return m_symbols.at(it->second);
  return nullptr;
}

std::shared_ptr<IOXAGraphicSymbol> TOxaGraphicSymbolProvider::FindSymbol(const QString& name, bool required) {
  if (std::shared_ptr<IOXAGraphicSymbol> symbol = FindFolded(L1String::CaseFolded(name))) return symbol;
  if (required)
    RaiseInternalError(QStringLiteral("Klarte ikke finne grafisk symbol med navn: ") + name,
                       QStringLiteral("TOxaGraphicSymbolProvider.FindSymbol"));
  return nullptr;
}

std::shared_ptr<IOXAGraphicSymbol> TOxaGraphicSymbolProvider::FindOrCreateSymbol(const QString& name) {
  const QString folded = L1String::CaseFolded(name);
  std::shared_ptr<IOXAGraphicSymbol> symbol = FindFolded(folded);
  if (symbol) return symbol;
  // The symbol keeps the spelling it was first asked for with; later spellings differing only in
  // case find this same symbol.
  symbol = std::make_shared<TOxaGraphicSymbol>(name);
  // The size before the append below is the position the symbol will get.
  const QPair<QString, int> entry(folded, int(m_symbols.size()));
  m_nameIndex.insert(std::upper_bound(m_nameIndex.begin(), m_nameIndex.end(), entry, lessFolded), entry);
  m_symbols.append(symbol);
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
  // Raises for a format that is not loaded, as a list cannot be sized without one.
  list = std::make_shared<TOxaImageList>(FindGraphicFormat(formatName, true));
  m_imageLists.append(list);
  return list;
}

QStringList TOxaGraphicSymbolProvider::Statements(int applicationID) const {
  const QString filter = QStringLiteral("tabell_id in (SELECT TABELL_ID FROM MA_SKJEMA__TABELL_FOR_APPL WHERE "
                                        "APPLIKASJON_ID = %1)")
                             .arg(applicationID);
  // LoadFromDatabase picks these by position, 0 to 3, so the order is binding. The shared alias
  // lobColumn gives the picture one field name whichever table it comes from.
  return {QStringLiteral("SELECT * FROM OXA_METADATA.OXA__IMAGE_FORMAT"),
          QStringLiteral("select Name, Format, compat.getcontent(T.IMAGE) lobColumn from OXA_METADATA.OXA__IMAGE T "
                         "order by format"),
          QStringLiteral("select Tabell_ID, ikon_lite lobColumn from OXA_METADATA.skjema__tabell T where "
                         "ikon_lite is not null and ") +
              filter,
          QStringLiteral("select Tabell_ID, ikon_stort lobColumn from OXA_METADATA.skjema__tabell T where "
                         "ikon_stort is not null and ") +
              filter};
}

void TOxaGraphicSymbolProvider::LoadFromDatabase(IOxaMetaDataConnection& connection, IOXAMetaData& model) {
  auto wait = TOxaWaitManager::CreateWait();
  const QStringList statements = Statements(model.GetApplicationID());
  // 1. Formats.
  {
    auto rows = connection.OpenRows(statements[0]);
    for (; !rows->Eof(); rows->Next())
      m_formats.append(std::make_shared<TOXAGraphicFormat>(rows->AsString(QStringLiteral("NAME")),
                                                           int(rows->AsInteger(QStringLiteral("HEIGHT"))),
                                                           int(rows->AsInteger(QStringLiteral("WIDTH")))));
  }

  // 2. Named pictures, in format order, so that consecutive rows share one image list.
  {
    const QString lob = QStringLiteral("lobColumn");
    auto rows = connection.OpenRows(statements[1]);
    std::shared_ptr<IOxaImageList> list;
    for (; !rows->Eof(); rows->Next()) {
      const QString name = rows->AsString(QStringLiteral("Name"));
      if (!rows->HasField(lob) || rows->IsNull(lob)) {
        ShowMetaDataNotice(QStringLiteral("Intern feil: Ikke noe bilde for bilderaden: ") + name +
                           QStringLiteral(" i tabellen OXA__Image"));
        // A row without a picture is told and passed over, whereas bytes with an unknown signature
        // raise and end the loading.
        continue;
      }
      const QByteArray bitmap = rows->AsBytes(lob);
      // Checked before the list and symbol are looked up, so a refused row creates neither.
      CheckPictureBytes(bitmap);
      const QString format = rows->AsString(QStringLiteral("Format"));
      // Rows in 16x16, 16x16, 32x32 cause two lookups, at the first and third. A format that comes
      // back later still gets its existing list.
      if (!list || QString::compare(list->GetFormatName(), format, Qt::CaseInsensitive) != 0)
        list = GetImageList(format);
      std::shared_ptr<IOXAGraphicSymbol> symbol = FindOrCreateSymbol(name);
      list->AddSymbolImageBytes(symbol.get(), bitmap);
    }
  }

  // 3. The icons of the application's tables.
  LoadTableIcons(connection, model, statements[2], QStringLiteral("16x16"));
  // Both passes use the table's symbol key, so one symbol carries the small and the large icon.
  LoadTableIcons(connection, model, statements[3], QStringLiteral("32x32"));
}

void TOxaGraphicSymbolProvider::LoadTableIcons(IOxaMetaDataConnection& connection, IOXAMetaData& model,
                                               const QString& sql, const QString& formatName) {
  const QString lob = QStringLiteral("lobColumn");
  // Fetched before any row is read, so this format must be among the loaded ones even if no table
  // has an icon.
  std::shared_ptr<IOxaImageList> list = GetImageList(formatName);
  auto rows = connection.OpenRows(sql);
  for (; !rows->Eof(); rows->Next()) {
    TOxaMetaData_Table* table = model.FindTableByID(int(rows->AsInteger(QStringLiteral("Tabell_ID"))));
    // A table of the application that the model left out for its names (told as it was read).
    if (!table) continue;
    OXA_ASSERT(rows->HasField(lob));
    OXA_ASSERT(!rows->IsNull(lob));
    const QByteArray bytes = rows->AsBytes(lob);
    // The statement leaves out null icons, but a value of zero length can still arrive; it counts
    // as no icon.
    if (bytes.isEmpty()) continue;
    CheckPictureBytes(bytes);
    // The key may match a symbol that already has a named picture in this format; the table's icon
    // then takes over its mapping.
    std::shared_ptr<IOXAGraphicSymbol> symbol = FindOrCreateSymbol(table->GetGraphicSymbolKey());
    list->AddSymbolImageBytes(symbol.get(), bytes);
  }
}

}  // namespace oxa
