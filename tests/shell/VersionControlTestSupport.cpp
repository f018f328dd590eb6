/*
 * Builds paths to the test keys, reads and copies files, and deletes a program's stored rows, so
 * that version-control tests start from a known state.
 */
#include "VersionControlTestSupport.h"

#include "DbTestSupport.h"

#include <QtCore/QFile>

namespace oxa::test {

QString keyFile(const QString& name) { return QStringLiteral(OXA_TEST_KEYS "/") + name; }

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void copyExecutable(const QString& from, const QString& to) {
  // QFile::copy does not overwrite, so an older copy has to go first.
  QFile::remove(to);
  QFile::copy(from, to);
  QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void useTestKeys(TOxaModuleVersionControl& control) {
  control.SetPublicKey(readFile(keyFile(QStringLiteral("upgrade-public.pem"))));
  control.SetSigningKeyFile(keyFile(QStringLiteral("upgrade-private.pem")));
}

void forgetProgram(const QString& name) {
  const QString id = name.toUpper();
  // Version rows are deleted before the program row whose app_id they carry.
  adminExec(QStringLiteral("delete from oxa_metadata.app__app_versjonar where app_id = '%1'").arg(id));
  adminExec(QStringLiteral("delete from oxa_metadata.app__applikasjon where app_id = '%1'").arg(id));
}

}  // namespace oxa::test
