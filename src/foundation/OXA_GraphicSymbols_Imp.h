#pragma once
// The graphic symbol provider and its image lists.

#include "OXA_GraphicSymbols.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QVector>

#include <memory>

namespace oxa {

class TOXAGraphicFormat final : public IOXAGraphicFormat {
 public:
  TOXAGraphicFormat(const QString& name, int height, int width) : m_name(name), m_height(height), m_width(width) {}
  QString GetName() override { return m_name; }
  int GetHeight() override { return m_height; }
  int GetWidth() override { return m_width; }

 private:
  QString m_name;
  int m_height;
  int m_width;
};

// Ids come from one counter for the whole program: the first symbol gets 1, and no id is reused.
class TOxaGraphicSymbol final : public IOXAGraphicSymbol {
 public:
  explicit TOxaGraphicSymbol(const QString& name);
  QString GetName() override { return m_name; }
  int GetID() override { return m_id; }

 private:
  QString m_name;
  int m_id;
};

// A growable array indexed from 0 in which every cell never set holds -1.
class TOxaIntToIntMapping final : public IOxaIntToIntMapping {
 public:
  void SetValue(int index, int value) override;
  int GetValue(int index) override;
  int Length() const { return int(m_values.size()); }

 private:
  QVector<int> m_values;
};

class TOxaImageList final : public IOxaImageList {
 public:
  explicit TOxaImageList(std::shared_ptr<IOXAGraphicFormat> format);
  QString GetFormatName() override;
  TOxaImageListImages* GetImageList() override { return m_images.get(); }
  int FindImageIndex(IOXAGraphicSymbol* symbol, bool required) override;
  void AddSymbolImage(IOXAGraphicSymbol* symbol, const QImage& bitmap) override;

 private:
  std::unique_ptr<TOxaImageListImages> m_images;
  std::shared_ptr<IOxaIntToIntMapping> m_mapping;
  std::shared_ptr<IOXAGraphicFormat> m_format;
};

class TOxaGraphicSymbolProvider final : public IOxaGraphicSymbolLoader {
 public:
  std::shared_ptr<IOXAGraphicSymbol> FindSymbol(const QString& name, bool required) override;
  std::shared_ptr<IOXAGraphicSymbol> FindOrCreateSymbol(const QString& name) override;
  std::shared_ptr<IOxaImageList> FindImageList(const QString& formatName, bool required) override;
  std::shared_ptr<IOXAGraphicFormat> FindGraphicFormat(const QString& name, bool required) override;
  std::shared_ptr<IOxaImageList> GetImageList(const QString& formatName) override;
  void LoadFromDatabase(IOxaMetaDataConnection& connection, IOXAMetaData& model) override;

  int SymbolCount() const { return int(m_symbols.size()); }
  int FormatCount() const { return int(m_formats.size()); }

 private:
  void LoadTableIcons(IOxaMetaDataConnection& connection, IOXAMetaData& model, const QString& sql,
                      const QString& formatName);

  QList<std::shared_ptr<IOxaImageList>> m_imageLists;
  QList<std::shared_ptr<IOXAGraphicFormat>> m_formats;
  QList<std::shared_ptr<IOXAGraphicSymbol>> m_symbols;
  // Name to position in the symbols, sorted without regard to case when a lookup needs it.
  QList<QPair<QString, int>> m_nameIndex;
  bool m_indexNeedsSorting = false;
};

// A picture from stored bytes (any format the image readers know); raises when it is none.
QImage LoadBitmapFromBytes(const QByteArray& bytes);
// The picture with its transparency: pictures without an alpha channel take the colour of their
// bottom-left pixel as transparent, as bitmaps of old did.
QImage WithTransparency(const QImage& bitmap);

}  // namespace oxa
