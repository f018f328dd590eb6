#pragma once
// What the media and HTML view tests share: a registrar's session with the collection roles, its
// database services, pictures made on the spot, and a look at the server's media folder.

#include "OXA_DOABasis.h"
#include "db/Session.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace oxa::test {

struct MediaDemo {
  // The registrar with every collection role, or with the roles given, working in the schema given.
  MediaDemo(const QString& roles = QStringLiteral("OXA_BRUKER, OXA_FOTO, OXA_KUNST, OXA_ARKIV, OXA_EKS"),
            const QString& schema = {});
  ~MediaDemo();
  std::unique_ptr<db::Session> session;
  std::shared_ptr<IOxaOracleDOADBServices> services;
  QTemporaryDir dir;
  // A JPEG of about the given size in bytes (noise, so that it does not compress), written to a
  // file of the folder; answers its path.
  QString jpegFile(const QString& name, int approxBytes, quint32 seed = 1);
};

QByteArray fileBytes(const QString& path);
// Whether the server sees a file at the path (asked as the superuser).
bool serverFileExists(const QString& path);

}  // namespace oxa::test
