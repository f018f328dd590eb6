#pragma once
// Graphic symbols: named pictures of the metadata schema in image formats ("16x16", "32x32", ...),
// loaded once with the model into one image list per format. A symbol is a name with a
// program-wide id; each image list maps symbol ids to the positions of their pictures.

#include "oxa_foundation_core_export.h"
#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QIcon>
#include <QtGui/QImage>

#include <memory>

namespace oxa {

class IOXAMetaData;
class IOxaMetaDataConnection;

// The pictures of one size that controls draw from (tab bars, trees, lists take QIcons). Pictures
// are kept at the list's size, each with its transparency. Pictures added as stored bytes are
// decoded when first drawn: most of the metadata's pictures are never shown in a session.
class OXA_FOUNDATION_CORE_EXPORT TOxaImageListImages {
 public:
  explicit TOxaImageListImages(QSize size) : m_size(size) {}
  QSize Size() const { return m_size; }
  int Count() const { return int(m_entries.size()); }
  // Appends the picture (scaled to the list's size when it has another) and answers its position.
  int Add(const QImage& image);
  // Appends a picture in the bytes of a picture file (PNG, BMP, GIF, JPEG, TIFF). Bytes that
  // turn out not to decode give a blank picture.
  int AddEncoded(const QByteArray& bytes);
  void Replace(int index, const QImage& image);
  QImage Image(int index) const;
  QIcon Icon(int index) const;
  // Makes the image overlay number overlay (0 to 3), which views draw over a node's own image;
  // OverlayImage answers the image of an overlay, -1 when it has none.
  void SetOverlay(int imageIndex, int overlay) {
    if (overlay >= 0 && overlay < 4) m_overlays[overlay] = imageIndex;
  }
  int OverlayImage(int overlay) const { return overlay >= 0 && overlay < 4 ? m_overlays[overlay] : -1; }

 private:
  struct Entry {
    QImage image;
    QByteArray encoded;  // until decoded
    QIcon icon;          // made when first asked for; every row drawing the picture shares it
  };
  QImage Fitted(const QImage& image) const;

  QSize m_size;
  mutable QList<Entry> m_entries;
  int m_overlays[4] = {-1, -1, -1, -1};
};

class IOXAGraphicFormat {
 public:
  virtual ~IOXAGraphicFormat() = default;
  virtual QString GetName() = 0;
  virtual int GetHeight() = 0;
  virtual int GetWidth() = 0;
};

class IOXAGraphicSymbol {
 public:
  virtual ~IOXAGraphicSymbol() = default;
  virtual QString GetName() = 0;
  virtual int GetID() = 0;
};

class IOxaImageList {
 public:
  virtual ~IOxaImageList() = default;
  virtual QString GetFormatName() = 0;
  virtual TOxaImageListImages* GetImageList() = 0;
  // The symbol's position, or -1 (with required, the internal error instead).
  virtual int FindImageIndex(IOXAGraphicSymbol* symbol, bool required) = 0;
  virtual void AddSymbolImage(IOXAGraphicSymbol* symbol, const QImage& bitmap) = 0;
  // The same with the picture as the bytes of a picture file, decoded when first drawn.
  virtual void AddSymbolImageBytes(IOXAGraphicSymbol* symbol, const QByteArray& bytes) = 0;
};

class IOxaGraphicSymbolProvider {
 public:
  virtual ~IOxaGraphicSymbolProvider() = default;
  virtual std::shared_ptr<IOXAGraphicSymbol> FindSymbol(const QString& name, bool required) = 0;
  virtual std::shared_ptr<IOXAGraphicSymbol> FindOrCreateSymbol(const QString& name) = 0;
  virtual std::shared_ptr<IOxaImageList> FindImageList(const QString& formatName, bool required) = 0;
  virtual std::shared_ptr<IOXAGraphicFormat> FindGraphicFormat(const QString& name, bool required) = 0;
};

// The provider's loading side, used while the model is built.
class IOxaGraphicSymbolLoader : public virtual IOxaGraphicSymbolProvider {
 public:
  // The image list of the format, made when there is none yet (the format must be loaded).
  virtual std::shared_ptr<IOxaImageList> GetImageList(const QString& formatName) = 0;
  // The statements LoadFromDatabase opens, in its order, for the application's model.
  virtual QStringList Statements(int applicationID) const = 0;
  virtual void LoadFromDatabase(IOxaMetaDataConnection& connection, IOXAMetaData& model) = 0;
};

class IOxaIntToIntMapping {
 public:
  virtual ~IOxaIntToIntMapping() = default;
  virtual void SetValue(int index, int value) = 0;
  // -1 for a cell never set.
  virtual int GetValue(int index) = 0;
};

// The provider of the model constructed last.
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOxaGraphicSymbolProvider> GetGraphicSymbolProvider();
void SetGraphicSymbolProvider(std::shared_ptr<IOxaGraphicSymbolProvider> provider);
// Releases the current provider (at shut-down).
OXA_FOUNDATION_CORE_EXPORT void FinalizeOXA_GraphicSymbols();

}  // namespace oxa
