#pragma once
// File routines of the framework and the shell: version stamps of program and package files, a
// search of the program's search path, moves that keep a backup or explain their failure, and
// opening documents with their registered program.

#include "oxa_foundation_core_export.h"
#include <QtCore/QString>
#include <QtCore/QStringList>

class QUrl;

namespace oxa {

namespace OXA_FileUtils {

// Clears the list and adds the file name, then "Key: value" for each version string the file's
// stamp holds (ProductName, LegalCopyright, ProductVersion, FileVersion, Comments, CompanyName,
// FileDescription, InternalName, OriginalFileName, in that order); "???" when it has no stamp.
OXA_FOUNDATION_CORE_EXPORT void GetFileVersionStrings(const QString& fileName, QStringList& list);
// The fixed file version: the major and minor numbers in the high half, release and build in the
// low half; -1 when the file is missing or has no stamp.
OXA_FOUNDATION_CORE_EXPORT qint64 GetFileVersion64(const QString& fileName);
// "a.b.c.d" of the four 16-bit parts, the value divided as a signed number (-1 gives
// "0.0.65535.65535").
OXA_FOUNDATION_CORE_EXPORT QString FormatFileVersion(qint64 version);
// The full path of the file's bare name (with the default extension when it has none) in the
// program's folder, the current folder or a folder of PATH; the input unchanged when it is empty or
// not found. A result longer than 260 characters raises "Returned path longer than MAX_PATH".
OXA_FOUNDATION_CORE_EXPORT QString SearchFilePath(const QString& fileName, const QString& defaultExtension = {});
// Moves the source onto the target. An existing target is deleted, or with keepBackup first
// renamed to the target + ".bak" (an older backup deleted first). False when the source is
// missing or any step fails; what was done stays done.
OXA_FOUNDATION_CORE_EXPORT bool MoveFileWithBackup(const QString& source, const QString& target, bool keepBackup);

}  // namespace OXA_FileUtils

// Moves the file and, with replace, over an existing target, which is replaced in one step, never
// deleted first. Across file systems the file is copied to a private name in the target's folder and
// that copy renamed onto the target. A failure raises "Noe gikk galt under flytting av fil fra:
// <source> til: <target>" CR LF CR LF and the reason, and leaves the source and the old target as
// they were.
OXA_FOUNDATION_CORE_EXPORT void MoveFileWithMessage(const QString& source, const QString& target, bool replace);
// Whether the address is a web page (http or https): the only links of a shown page that go to the
// user's browser; any other scheme could start a program or open a local file.
OXA_FOUNDATION_CORE_EXPORT bool IsWebAddress(const QUrl& url);
// Opens the file or address with its registered program; reports nothing.
OXA_FOUNDATION_CORE_EXPORT void ShellOpenDocument(const QString& fileNameOrUrl);
// The same, with the file's folder as the working folder.
OXA_FOUNDATION_CORE_EXPORT void ShellOpenDocumentInFolder(const QString& fileName);

}  // namespace oxa
