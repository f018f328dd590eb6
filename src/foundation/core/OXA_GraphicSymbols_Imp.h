#pragma once
// The graphic symbol provider and its image lists.

#include "oxa_foundation_core_export.h"
#include "OXA_GraphicSymbols.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QVector>

#include <functional>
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
class OXA_FOUNDATION_CORE_EXPORT TOxaGraphicSymbol final : public IOXAGraphicSymbol {
 public:
  explicit TOxaGraphicSymbol(const QString& name);
  QString GetName() override { return m_name; }
  int GetID() override { return m_id; }

 private:
  QString m_name;
  int m_id;
};

// A growable array indexed from 0 in which every cell never set holds -1. It grows to the larger
// of the index plus one and twice its length.
//
// Symbol ids are never reused in a run of the program, so a model made after others maps ids far
// from 0 and its arrays are long and mostly unset. Cells hold the value plus one in memory that
// starts zeroed, so the unset cells cost no writing (and no memory until touched).
class OXA_FOUNDATION_CORE_EXPORT TOxaIntToIntMapping final : public IOxaIntToIntMapping {
 public:
  TOxaIntToIntMapping() = default;
  ~TOxaIntToIntMapping() override;
  TOxaIntToIntMapping(const TOxaIntToIntMapping&) = delete;
  TOxaIntToIntMapping& operator=(const TOxaIntToIntMapping&) = delete;

  void SetValue(int index, int value) override;
  int GetValue(int index) override;
  int Length() const { return m_length; }

 private:
  int* m_cells = nullptr;
  int m_length = 0;
};

class OXA_FOUNDATION_CORE_EXPORT TOxaImageList final : public IOxaImageList {
 public:
  explicit TOxaImageList(std::shared_ptr<IOXAGraphicFormat> format);
  QString GetFormatName() override;
  TOxaImageListImages* GetImageList() override { return m_images.get(); }
  int FindImageIndex(IOXAGraphicSymbol* symbol, bool required) override;
  void AddSymbolImage(IOXAGraphicSymbol* symbol, const QImage& bitmap) override;
  void AddSymbolImageBytes(IOXAGraphicSymbol* symbol, const QByteArray& bytes) override;

 private:
  void AddToList(IOXAGraphicSymbol* symbol, const std::function<int()>& add);

  std::unique_ptr<TOxaImageListImages> m_images;
  std::shared_ptr<IOxaIntToIntMapping> m_mapping;
  std::shared_ptr<IOXAGraphicFormat> m_format;
};

class OXA_FOUNDATION_CORE_EXPORT TOxaGraphicSymbolProvider final : public IOxaGraphicSymbolLoader {
 public:
  std::shared_ptr<IOXAGraphicSymbol> FindSymbol(const QString& name, bool required) override;
  std::shared_ptr<IOXAGraphicSymbol> FindOrCreateSymbol(const QString& name) override;
  std::shared_ptr<IOxaImageList> FindImageList(const QString& formatName, bool required) override;
  std::shared_ptr<IOXAGraphicFormat> FindGraphicFormat(const QString& name, bool required) override;
  std::shared_ptr<IOxaImageList> GetImageList(const QString& formatName) override;
  QStringList Statements(int applicationID) const override;
  void LoadFromDatabase(IOxaMetaDataConnection& connection, IOXAMetaData& model) override;

  int SymbolCount() const { return int(m_symbols.size()); }
  int FormatCount() const { return int(m_formats.size()); }

 private:
  void LoadTableIcons(IOxaMetaDataConnection& connection, IOXAMetaData& model, const QString& sql,
                      const QString& formatName);
  std::shared_ptr<IOXAGraphicSymbol> FindFolded(const QString& folded) const;

  QList<std::shared_ptr<IOxaImageList>> m_imageLists;
  QList<std::shared_ptr<IOXAGraphicFormat>> m_formats;
  QList<std::shared_ptr<IOXAGraphicSymbol>> m_symbols;
  // Case-folded name to position in the symbols, kept sorted: each new symbol goes in at its
  // place, so lookups between additions never sort the whole index again.
  QList<QPair<QString, int>> m_nameIndex;
};

// Whether the bytes begin as a PNG, BMP, GIF, JPEG or TIFF file does; raises when they do not.
void CheckPictureBytes(const QByteArray& bytes);
// The picture with its transparency: pictures without an alpha channel take the colour of their
// bottom-left pixel as transparent, as bitmaps of old did.
OXA_FOUNDATION_CORE_EXPORT QImage WithTransparency(const QImage& bitmap);

}  // namespace oxa
