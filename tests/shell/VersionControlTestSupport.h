#pragma once
// What the version-control tests share: the test key files, a private folder standing for the
// program's folder, and the stored versions of the test programs.

#include "OXA_DynamicModuleVersionControl_Imp.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace oxa::test {

QString keyFile(const QString& name);  // "upgrade-private.pem", "other-public.pem", ...
QByteArray readFile(const QString& path);
// Copies a file and makes the copy executable.
void copyExecutable(const QString& from, const QString& to);
// The test key's public half as the control's key, and its private file for signing.
void useTestKeys(TOxaModuleVersionControl& control);
// Removes every stored version of the program name (upper-cased), committed.
void forgetProgram(const QString& name);

}  // namespace oxa::test
