#pragma once
// The table icons: every table of the model drawn with one image index (its ImageIndex) in a small
// (16 x 16) and a large (32 x 32) list, copied from the graphic symbols "ObjectType:<full name>"
// the loader read. The start menu, the explorer, window captions and the layout editor draw from
// these two lists.

#include "oxa_foundation_core_export.h"
#include "OXA_GraphicSymbols.h"

#include "db/Query.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QImage>

#include <memory>

namespace oxa {

class IOXAMetaData;
class TOxaMetaData_Table;

namespace db {
class Session;
}

class OXA_FOUNDATION_CORE_EXPORT TdmOxaMetadata : public QObject {
  Q_OBJECT
 public:
  // The lists start with nine built-in images; image 7 is the icon of a table without its own.
  static constexpr int BuiltInImageCount = 9;
  static constexpr int DefaultTableImage = 7;

  explicit TdmOxaMetadata(QObject* owner = nullptr);
  ~TdmOxaMetadata() override;

  // The one data module of the program; null when none has been made.
  static TdmOxaMetadata* Instance();

  // The built-in image shown as overlay 0, 1 or 2 (images 6, 2 and 3).
  static int OverlayImageIndex(int overlay);

  TOxaImageListImages metaTableSmallImages{QSize(16, 16)};
  TOxaImageListImages metaTableLargeImages{QSize(32, 32)};
  db::Query qryHentLiteIkon;
  db::Query qryHentStortIkon;

  // Appends one image per table that has an icon in either size and sets its ImageIndex; a
  // second fill appends every table again.
  void FillTableImageLists(db::Session* session, IOXAMetaData* model);

  // Copies the table's icon from the symbol list; false when the table has none there.
  bool GetTableIcon(TOxaMetaData_Table* table, IOxaImageList* symbolList, QImage& image);
  bool GetSmallTableIcon(TOxaMetaData_Table* table, QImage& image);
  bool GetLargeTableIcon(TOxaMetaData_Table* table, QImage& image);
  // The same, answering false instead of raising any error.
  bool SafeGetSmallTableIcon(TOxaMetaData_Table* table, QImage& image);
  bool SafeGetLargeTableIcon(TOxaMetaData_Table* table, QImage& image);

  // Copies the image at the index: appended with target -1, otherwise in place of the target.
  static void CopyImage(TOxaImageListImages* imageList, int index, int targetIndex);

 private:
  std::shared_ptr<IOxaImageList> m_smallSymbols;
  std::shared_ptr<IOxaImageList> m_largeSymbols;
};

// The nine built-in images of a size.
OXA_FOUNDATION_CORE_EXPORT QImage DrawBuiltInTableImage(int index, int size);

}  // namespace oxa
