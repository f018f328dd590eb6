#pragma once
// Reading the picture of a media file (a row of oxa_felles.media_fil, key mediafil_id): its bytes,
// from the database or from the file on the server that the picture's source names, into a
// memory stream or into a picture. The one loader is made on first request and kept for the run.

#include "oxa_viewers_pictures_export.h"
#include <QtCore/QBuffer>
#include <QtCore/QString>

#include <memory>

class QImage;

namespace oxa {

class IOxaDBServices;
class TdmImageLoader;

// The one loader, made on first call.
TdmImageLoader* GetImageLoader();

// True when the picture's content lies in the database (the picture names no source file). The
// services must be given.
OXA_VIEWERS_PICTURES_EXPORT bool ErBlobKilde(const std::shared_ptr<IOxaDBServices>& services, qint64 mediaFileID);

// The media file's content into the stream, from its start; true when there was content (a
// missing media file or an empty picture delivers nothing and leaves the stream as it was).
// Database errors pass through. Services and stream must be given.
OXA_VIEWERS_PICTURES_EXPORT bool HentMediafilTilStream(const std::shared_ptr<IOxaDBServices>& services,
                                                       qint64 mediaFileID, QBuffer* stream);
// The same, answering false instead of raising on any error.
OXA_VIEWERS_PICTURES_EXPORT bool HentMediafilTilStreamSafe(const std::shared_ptr<IOxaDBServices>& services,
                                                           qint64 mediaFileID, QBuffer* stream) noexcept;

// The media file's content decoded by its own format (JPEG, TIFF, PNG, ...) into the picture;
// true when there was content. Content that cannot be decoded raises why, in words the user
// reads; the picture keeps what it had then, and when there is no content.
OXA_VIEWERS_PICTURES_EXPORT bool HentMediafilTilImage(const std::shared_ptr<IOxaDBServices>& services,
                                                      qint64 mediaFileID, QImage* image);

// The picture in bytes, decoded by its own format; raises why when it cannot be.
OXA_VIEWERS_PICTURES_EXPORT QImage DecodePicture(const QByteArray& content);

}  // namespace oxa
