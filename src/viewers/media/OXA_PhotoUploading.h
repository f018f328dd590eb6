#pragma once
// Pictures on their way to the database. A picture file reaches a media card in three steps on
// one session: the media server names a new file in its media folder (GET_DEST_PATH), the file's
// bytes are written there (UploadFileToServer), and one registration routine takes the file into
// a media card (LOAD_IMAGE_TIL_...). The caller commits or rolls back; a registration that fails
// leaves no file behind on the server. The media server's package is TMediaServer
// (OXA_PhotoUploading_Imp.h).

#include "OXA_Basis.h"

#include <QtCore/QIODevice>
#include <QtCore/QString>

#include <memory>

namespace oxa {

class IOxaDBServices;

// An XML text carried between the frames of the picture insertion.
class IOxaXMLHolder : public IInterface {
 public:
  virtual void GetXML(QByteArray& xml) = 0;
  virtual void SetXML(const QByteArray& xml) = 0;
};

// Puts the local file's bytes at the server path (one the media server gave) through the
// services' session. A file that cannot be opened raises before anything is sent.
void UploadFileToServer(const std::shared_ptr<IOxaDBServices>& services, const QString& localFileName,
                        const QString& serverFileName);
// Writes the whole stream, from its start, to the server path through the services' session.
void WriteStreamToServerFile(const std::shared_ptr<IOxaDBServices>& services, QIODevice* stream,
                             const QString& serverFileName);

}  // namespace oxa
