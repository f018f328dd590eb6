#pragma once
#include "D_ImageLoader.h"

#include "db/Query.h"

#include <QtCore/QObject>

namespace oxa {

namespace db {
class Session;
}

// The loader's two statements: the picture's bytes from the database (getcontent) and from the
// file on the server its source names (getbfile).
class TdmImageLoader : public QObject {
  Q_OBJECT
 public:
  explicit TdmImageLoader(QObject* owner);

  // Gives both statements the session.
  void AssignSession(db::Session* session);
  db::Query qryHentMediaFiliBlob;
  db::Query qryHentMediaFiliBFile;
};

}  // namespace oxa
