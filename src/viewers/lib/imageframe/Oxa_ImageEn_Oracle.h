#pragma once
// Reading the picture of a row of an image column into the image view. The picture is read where
// it lies: from the database when it is stored there, through the file accessor when the
// picture names a file on the server (its source name); never through the file accessor alone.

#include <QtCore/QIODevice>
#include <QtCore/QString>

#include <memory>

namespace oxa {

class IOxaDBServices;
class IOxaOracleOrdImage;
class TImageEnView;

// The formats a picture may be loaded as. The content decides in the end: a format given that
// the content does not have is only a first guess (the archive's multi-page save loads every
// page "as TIFF", JPEG pages too).
enum TImageEnFileType { ioUnknown = 0, ioTIFF = 1, ioJPEG = 2, ioPNG = 3, ioBMP = 4 };

// The stream's content from its start into the view. False (the view cleared) for a missing or
// empty stream; raises why, the view cleared, when the content cannot be read. io is required.
bool LoadLOBIntoImageEnIO(TImageEnView* io, int format, QIODevice* stream);

// The picture of the image column's row with that key into the view, by the column's accessor
// (UseBFile), with the format given or, for ioUnknown, detected. Both objects are required.
bool LoadOrdImageIntoImageEnIOAs(TImageEnView* io, IOxaOracleOrdImage* image, qint64 id, int format);
// The same as TIFF.
bool LoadOrdImageIntoImageEnIO(TImageEnView* io, IOxaOracleOrdImage* image, qint64 id);

// True when the picture of the row names a file on the server (its source name is not blank).
// The table ("SCHEMA.TABLE"), key and picture column are checked as SQL names; the key is bound.
bool OrdImageLiesInFile(const std::shared_ptr<IOxaDBServices>& services, const QString& table, const QString& keyColumn,
                        const QString& imageColumn, qint64 key);

}  // namespace oxa
