#pragma once
// One picture column of the rows of one table, each row named by the value of its key column: the
// picture's content for reading, and the writing operations of the picture type (an empty
// picture, a file as the content with its properties read, the type's processing, the content
// saved to a file). Keys and commands are bound to the statements, never written into them; the
// three names are the program's own.

#include "oxa_viewers_media_export.h"
#include "OXA_Basis.h"

#include <QtCore/QIODevice>
#include <QtCore/QVariant>

#include <memory>

namespace oxa {

class IOxaDBServices;
class IOxaOracleQueryHolder;

class IOxaOracleOrdImage : public IInterface {
 public:
  virtual bool GetUseBFile() = 0;
  virtual void SetUseBFile(bool value) = 0;
  // Makes the row's picture an empty picture when it has none.
  virtual void InitImageIfNull(const QVariant& key) = 0;
  // The file's bytes become the picture's content, with its properties read again.
  virtual void UploadFile(const QVariant& key, const QString& fileName) = 0;
  virtual void InsertRowAndUploadFile(const QVariant& key, const QString& fileName) = 0;
  // Writes the picture's content to the file (made or overwritten).
  virtual void SaveToFile(const QVariant& key, const QString& fileName) = 0;
  // The picture type's processing ("fileFormat=PNGF maxScale=128 128").
  virtual void Process(const QVariant& key, const QString& command) = 0;
  virtual void UploadFileAndProcess(const QVariant& key, const QString& fileName, const QString& command) = 0;
  // Processes a copy of the picture into another picture column of the same row.
  virtual void ProcessCopy(const QVariant& key, const QString& command, const QString& destImageColumn) = 0;
  // The content of the row's picture as a stream; it is valid while the holder is kept.
  virtual std::unique_ptr<QIODevice> GetLOBLocator(qint64 key, std::shared_ptr<IOxaOracleQueryHolder>& holder,
                                                   bool forUpdate) = 0;
};

// A picture column of a table ("OXA_FELLES.MEDIA_FIL", key column "MEDIAFIL_ID", picture column
// "BILDE") on the services' session.
OXA_VIEWERS_MEDIA_EXPORT std::shared_ptr<IOxaOracleOrdImage> CreateOracleOrdImage(
    const std::shared_ptr<IOxaDBServices>& services, const QString& tableName, const QString& keyColumn,
    const QString& imageColumn);

}  // namespace oxa
