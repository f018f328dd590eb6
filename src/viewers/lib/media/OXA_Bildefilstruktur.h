#pragma once
// Whether a picture file is whole, judged by its structure alone: nothing of the picture is
// decoded, so a file of any size is judged in the time it takes to read its directories (TIFF)
// or its markers (JPEG), on any thread. A file that a program is still writing, or that was cut
// short, fails with a reason a photographer can read ("stripe 12 av 40 slutter utenfor filen").

#include "oxa_viewers_media_export.h"
#include <QtCore/QString>

class QIODevice;

namespace oxa {

// A TIFF (classic or BigTIFF, either byte order) is whole when its header holds, every image
// directory of its chain (and their sub-directories) lies inside the file with the values its
// entries point at, and every strip or tile of every image lies inside the file.
bool ErHelTiff(QIODevice& file, QString& grunn);
// A JPEG is whole when its markers follow one another from the start marker through at least one
// scan to the end marker, each segment inside the file; the scan data is passed over, not decoded.
bool ErHelJpeg(QIODevice& file, QString& grunn);
// The file judged by its content as a TIFF or a JPEG; any other file is not whole, with the reason.
OXA_VIEWERS_MEDIA_EXPORT bool ErHelBildefil(const QString& path, QString& grunn);

}  // namespace oxa
