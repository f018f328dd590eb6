#include "OXA_FileUtils.h"

#include "Exception.h"
#include "L1MemoryMappedFile.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace oxa {

namespace {

// The stamp's markers are put together here, so that this code's own text is no stamp.
QByteArray stampStart() { return QByteArray("\n@OXA-VERSION-") + QByteArray("STAMP@\n"); }
QByteArray stampEnd() { return QByteArray("@OXA-VERSION-") + QByteArray("STAMP-END@\n"); }

using StampEntries = QList<QPair<QString, QString>>;

// The key=value lines of the file's stamp; empty when it has none.
StampEntries readStampFromFile(const QString& fileName) {
  StampEntries entries;
  try {
    TL1MemoryMappedFile file(fileName, fmOpenRead);
    const QByteArrayView bytes(reinterpret_cast<const char*>(file.Data()), file.MapSize());
    const QByteArray start = stampStart();
    const qsizetype from = bytes.indexOf(start);
    if (from < 0) return entries;
    const qsizetype body = from + start.size();
    const qsizetype to = bytes.indexOf(stampEnd(), body);
    if (to < 0) return entries;
    const QString text = QString::fromUtf8(bytes.sliced(body, to - body));
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
      const qsizetype eq = line.indexOf(u'=');
      if (eq > 0) entries.append({line.left(eq), line.mid(eq + 1)});
    }
  } catch (const EMMFError&) {
  }
  return entries;
}

// The stamp is looked for through the whole file, which for the program is megabytes: a file
// read once is not read again while its size and time are what they were.
StampEntries readStamp(const QString& fileName) {
  const QFileInfo info(fileName);
  if (!info.isFile() || info.size() == 0) return {};
  struct stat st {};
  const QString path = info.absoluteFilePath();
  const bool known = ::stat(QFile::encodeName(path).constData(), &st) == 0;
  // The same file as read before: the same inode, size and times to the nanosecond.
  struct Read {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;
    StampEntries entries;
    bool same(const struct stat& s) const {
      return device == s.st_dev && inode == s.st_ino && size == s.st_size && modified.tv_sec == s.st_mtim.tv_sec &&
             modified.tv_nsec == s.st_mtim.tv_nsec && changed.tv_sec == s.st_ctim.tv_sec &&
             changed.tv_nsec == s.st_ctim.tv_nsec;
    }
  };
  static std::mutex lock;
  static QHash<QString, Read> cache;
  if (known) {
    std::lock_guard guard(lock);
    const auto it = cache.constFind(path);
    if (it != cache.constEnd() && it->same(st)) return it->entries;
  }
  StampEntries entries = readStampFromFile(fileName);
  if (known) {
    std::lock_guard guard(lock);
    cache.insert(path, Read{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, entries});
  }
  return entries;
}

QString stampValue(const QList<QPair<QString, QString>>& entries, const QString& key) {
  for (const auto& e : entries)
    if (e.first == key) return e.second;
  return {};
}

bool hasStampKey(const QList<QPair<QString, QString>>& entries, const QString& key) {
  for (const auto& e : entries)
    if (e.first == key) return true;
  return false;
}

}  // namespace

namespace OXA_FileUtils {

void GetFileVersionStrings(const QString& fileName, QStringList& list) {
  list.clear();
  list.append(fileName);
  const auto entries = readStamp(fileName);
  if (entries.isEmpty()) {
    list.append(QStringLiteral("???"));
    return;
  }
  static const char* const keys[] = {"ProductName", "LegalCopyright",  "ProductVersion", "FileVersion",     "Comments",
                                     "CompanyName", "FileDescription", "InternalName",   "OriginalFileName"};
  for (const char* k : keys) {
    const QString key = QString::fromLatin1(k);
    if (hasStampKey(entries, key)) list.append(key + QStringLiteral(": ") + stampValue(entries, key));
  }
}

qint64 GetFileVersion64(const QString& fileName) {
  const auto entries = readStamp(fileName);
  const QStringList parts = stampValue(entries, QStringLiteral("FixedFileVersion")).split(u'.');
  if (parts.size() != 4) return -1;
  quint64 version = 0;
  for (const QString& p : parts) {
    bool ok = false;
    const uint n = p.toUInt(&ok);
    if (!ok || n > 0xFFFF) return -1;
    version = (version << 16) | n;
  }
  return qint64(version);
}

QString FormatFileVersion(qint64 version) {
  // Divided as a signed number, as the versions always were.
  const qint64 high = version / 0x100000000LL;
  const qint64 low = version % 0x100000000LL;
  return QStringLiteral("%1.%2.%3.%4")
      .arg((high >> 16) & 0xFFFF)
      .arg(high & 0xFFFF)
      .arg((low >> 16) & 0xFFFF)
      .arg(low & 0xFFFF);
}

QString SearchFilePath(const QString& fileName, const QString& defaultExtension) {
  if (fileName.isEmpty()) return fileName;
  QString name = QFileInfo(fileName).fileName();
  if (!defaultExtension.isEmpty() && QFileInfo(name).suffix().isEmpty())
    name += defaultExtension.startsWith(u'.') ? defaultExtension : u'.' + defaultExtension;
  QStringList folders{QCoreApplication::applicationDirPath(), QDir::currentPath()};
  folders += qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
  for (const QString& folder : std::as_const(folders)) {
    const QFileInfo candidate(QDir(folder), name);
    if (!candidate.isFile()) continue;
    const QString path = candidate.absoluteFilePath();
    if (path.size() > 260) throw Exception(QStringLiteral("Returned path longer than MAX_PATH"));
    return path;
  }
  return fileName;
}

bool MoveFileWithBackup(const QString& source, const QString& target, bool keepBackup) {
  if (!QFileInfo::exists(source)) return false;
  if (QFileInfo::exists(target)) {
    if (keepBackup) {
      const QString backup = target + QStringLiteral(".bak");
      if (QFileInfo::exists(backup) && !QFile::remove(backup)) return false;
      if (!QFile::rename(target, backup)) return false;
    } else if (!QFile::remove(target)) {
      return false;
    }
  }
  return QFile::rename(source, target);
}

}  // namespace OXA_FileUtils

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Renames in one step: an existing target is replaced atomically with replace, refused without
// it. Returns 0 or the errno of the failure.
int renameInOneStep(const QByteArray& from, const QByteArray& to, bool replace) {
  if (replace) return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without no-replace renames: a hard link refuses an existing target as well.
  if (::link(from.constData(), to.constData()) != 0) return errno;
  ::unlink(from.constData());
  return 0;
}

// Copies the source's bytes and permissions to a new file of a private name in the target's folder;
// the name of the copy, or empty with *why set (nothing left behind).
QByteArray copyBesideTarget(const QByteArray& from, const QByteArray& to, QString* why) {
  const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *why = QStringLiteral("Kunne ikke lese filen: ") + systemReason(errno);
    return {};
  }
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    *why = QStringLiteral("Kunne ikke lese filen: ") + systemReason(errno);
    ::close(in);
    return {};
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(in);
    *why = QStringLiteral("Bare vanlige filer kan flyttes til et annet filsystem.");
    return {};
  }
  const QFileInfo target(QFile::decodeName(to));
  QByteArray temporary = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                                           QStringLiteral(".XXXXXX"));
  const int out = ::mkstemp(temporary.data());
  if (out < 0) {
    const int error = errno;
    ::close(in);
    *why = QStringLiteral("Kunne ikke lage en fil i målmappen: ") + systemReason(error);
    return {};
  }
  int error = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    for (ssize_t done = 0; done < n && !error;) {
      const ssize_t w = ::write(out, buffer + done, size_t(n - done));
      if (w < 0 && errno != EINTR) error = errno;
      if (w > 0) done += w;
    }
    if (error) break;
  }
  if (!error && ::fchmod(out, st.st_mode & 07777) != 0) error = errno;
  if (!error && ::fsync(out) != 0) error = errno;
  if (::close(out) != 0 && !error) error = errno;
  ::close(in);
  if (error) {
    ::unlink(temporary.constData());
    *why = QStringLiteral("Kunne ikke kopiere filen til målmappen: ") + systemReason(error);
    return {};
  }
  return temporary;
}

}  // namespace

void MoveFileWithMessage(const QString& source, const QString& target, bool replace) {
  auto fail = [&](const QString& why) {
    throw Exception(QStringLiteral("Noe gikk galt under flytting av fil fra: ") + source + QStringLiteral(" til: ") +
                    target + QStringLiteral("\r\n\r\n") + why);
  };
  const QByteArray from = QFile::encodeName(source);
  const QByteArray to = QFile::encodeName(target);
  // The target is never deleted on its own: it is replaced in the same step that puts the source
  // in its place, so a move that fails leaves both files as they were.
  int error = renameInOneStep(from, to, replace);
  if (error == 0) return;
  if (error == EEXIST) fail(QStringLiteral("Filen finnes fra før."));
  if (error == ENOENT && !QFileInfo::exists(source)) fail(QStringLiteral("Filen finnes ikke."));
  if (error != EXDEV) fail(systemReason(error));
  // Another file system: a full copy is put beside the target first, and only then renamed onto it.
  QString why;
  const QByteArray copy = copyBesideTarget(from, to, &why);
  if (copy.isEmpty()) fail(why);
  error = renameInOneStep(copy, to, replace);
  if (error != 0) {
    ::unlink(copy.constData());
    fail(error == EEXIST ? QStringLiteral("Filen finnes fra før.") : systemReason(error));
  }
  if (::unlink(from.constData()) != 0)
    fail(QStringLiteral("Filen er kopiert, men kunne ikke slettes der den var: ") + systemReason(errno));
}

bool IsWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == u"http" || scheme == u"https";
}

void ShellOpenDocument(const QString& fileNameOrUrl) {
  QDesktopServices::openUrl(QUrl::fromUserInput(fileNameOrUrl, QDir::currentPath(), QUrl::AssumeLocalFile));
}

void ShellOpenDocumentInFolder(const QString& fileName) {
  // The program that opens it starts in the current folder, so the folder is current meanwhile.
  const QString previous = QDir::currentPath();
  const QString folder = QFileInfo(fileName).absolutePath();
  const bool changed = QDir::setCurrent(folder);
  ShellOpenDocument(QFileInfo(fileName).absoluteFilePath());
  if (changed) QDir::setCurrent(previous);
}

}  // namespace oxa
