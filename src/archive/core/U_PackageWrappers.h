#pragma once
// Wrappers of server packages: each is bound to a session and names its package, and its routines
// run on that session through the package call helper. A package is a schema of the server.
//
// TBfileUtilities (pictures kept as files outside the database) and TMediaFileUtilities (the media
// files' utilities) are bound with the archive package wherever the archive's folder tree is
// shown; the archive calls none of their routines, so they offer none.

#include "oxa_archive_core_export.h"
#include <QtCore/QString>

#include <memory>

namespace oxa {

namespace db {
class Session;
}
class IOxaDBServices;

class OXA_ARCHIVE_CORE_EXPORT TPackageWrapper {
 public:
  virtual ~TPackageWrapper() = default;
  // The package as calls name it.
  const QString& PackageName() const { return m_packageName; }
  // Binds the package to a session (or to the services' session); nothing runs before that.
  void SetSession(db::Session* session) { m_session = session; }
  void SetDBServices(const std::shared_ptr<IOxaDBServices>& services);
  db::Session* Session() const { return m_session; }

 protected:
  TPackageWrapper(const QString& packageName, db::Session* session) : m_packageName(packageName), m_session(session) {}
  TPackageWrapper(const TPackageWrapper&) = default;
  TPackageWrapper& operator=(const TPackageWrapper&) = default;

 private:
  QString m_packageName;
  db::Session* m_session;
};

class TBfileUtilities : public TPackageWrapper {
 public:
  explicit TBfileUtilities(db::Session* session = nullptr)
      : TPackageWrapper(QStringLiteral("BFILE_UTILITIES"), session) {}
};

class TMediaFileUtilities : public TPackageWrapper {
 public:
  explicit TMediaFileUtilities(db::Session* session = nullptr)
      : TPackageWrapper(QStringLiteral("MEDIA_FILE_UTILITIES"), session) {}
};

}  // namespace oxa
