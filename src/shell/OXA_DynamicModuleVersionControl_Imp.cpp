/*
 * Keeps the program and its packages in the database as compressed, signed versions and brings a
 * client's own files up to them. Registering inserts a version row, streams the file into it
 * through zlib and then signs its size and hash. Upgrading runs that path backwards into a
 * temporary file beside the target, which takes the target's place only when the signature holds.
 * The control object owns the module objects, and they reach the session, program folder, keys and
 * progress dialog through it, so a session must be set before a module is loaded or registered. A
 * file that cannot be replaced at once becomes a rename line, which the restart hands to the
 * restarter with the parameters and the logon.
 */
#include "OXA_DynamicModuleVersionControl_Imp.h"

#include "L1DebugWindow.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_FileUtils.h"
#include "OXA_ModuleSignature.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Session.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>
#include <QtCore/QSettings>
#include <QtCore/QSysInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProgressDialog>

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <cstdlib>
#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

// RestartApplication copies this environment for the child, leaving out an old logon variable.
extern char** environ;

namespace oxa {

namespace {

constexpr int kReadSize = 8192;            // one step of the progress bar
constexpr int kStoredChunk = 256 * 1024;   // compressed bytes fetched per statement
constexpr int kUploadChunk = 1024 * 1024;  // compressed bytes appended per statement
// Set only in the environment built for the restarter, never in this process; TakeHandedOverLogon
// removes it in the program that receives it.
const char kLogonFdVariable[] = "OXA_LOGON_FD";
// The descriptor number the pipe gets in the child, the first after the three standard streams.
// TakeHandedOverLogon refuses lower numbers, so the two must agree.
constexpr int kLogonFd = 3;

// Shared by the whole process. When set, RestartApplication calls it with the restarter's process
// id and returns instead of ending the process.
std::function<void(qint64)> g_terminator;

// The constructor reads and SetBplDirectory writes under this group; both must use the same one or
// the stored folder is not found again.
QString settingsGroup() { return QStringLiteral("Software/OXA/Admin/VersionControl"); }

QString fmt(const QString& format, const QVariantList& args) { return Format(format, args); }

// The names of a module's rows and columns by kind.
struct KindNames {
  // Goes into the signed text both when storing and when upgrading. Changing it makes signatures
  // already stored fail.
  const char* kind;
  // The view that Upgrade reads from; storeFile writes to the tables under their own names
  // instead.
  const char* view;
  const char* idColumn;
  const char* fileColumn;
};
// Every kind other than Application is handled as a package.
KindNames namesOf(TOxaModuleKind kind) {
  if (kind == TOxaModuleKind::Application) return {"app", "app__app_versjon_alle", "app_id", "binkode"};
  return {"pkg", "app__pakke_versjon_alle", "pakke_id", "bpl"};
}

// Writes all of data to the descriptor; false on a failure.
bool writeAll(int fd, const char* data, qint64 size) {
  // A write may take fewer bytes than asked: of 8192 bytes it may take 4096, and the loop then
  // goes on with the remaining 4096.
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size_t(size));
    if (n < 0) {
      // A signal came before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

// Declares each variable with its type and gives it its value.
struct Bind {
  const char* name;
  db::DataType type;
  QVariant value;
};
void bind(db::Query& q, std::initializer_list<Bind> variables) {
  // The type is declared apart from the value because the value may be an empty QVariant, as with
  // reg_prosedyre, which says nothing of its type.
  for (const Bind& b : variables) {
    q.declareVariable(QLatin1String(b.name), b.type);
    q.setVariable(QLatin1String(b.name), b.value);
  }
}

// The file streamed through one zlib stream at level 9 and the hash of what it held; each full
// chunk of compressed bytes goes to the sink.
struct Compressed {
  // Taken over the uncompressed contents, because Upgrade hashes what it has inflated.
  QByteArray sha256;
  // The uncompressed size as counted while reading, not the size of what the sink got.
  qint64 bytes = 0;
};
// Works in constant memory whatever the file's size: input is read 64 KB at a time and compressed
// output gathers in pending until there is enough for one statement. An exception from the sink
// passes on after the zlib state is freed.
Compressed compressFile(const QString& path, const std::function<void(const QByteArray&)>& sink) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(fmt(QStringLiteral("Kan ikke lese filen [%s]: %s"), {path, file.errorString()}));
  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK) throw Exception(QStringLiteral("Klarer ikke å komprimere filen"));
  OXA_ModuleSignature::Sha256 hash;
  Compressed result;
  QByteArray in(64 * 1024, '\0');
  QByteArray pending;
  char out[64 * 1024];
  bool done = false;
  try {
    while (!done) {
      const qint64 n = file.read(in.data(), in.size());
      if (n < 0) throw Exception(fmt(QStringLiteral("Kan ikke lese filen [%s]: %s"), {path, file.errorString()}));
      hash.Add(in.constData(), n);
      result.bytes += n;
      // A read of 0 bytes is the end of the file, and one more round without input lets zlib
      // finish. A file of 150000 bytes is read as 65536, 65536, 18928 and 0, and only the last
      // round uses Z_FINISH.
      const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
      z.next_in = reinterpret_cast<Bytef*>(in.data());
      z.avail_in = uInt(n);
      // A completely filled output buffer means zlib may hold more, so deflate is called again
      // until it leaves room in the buffer.
      do {
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        const int rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR) throw Exception(QStringLiteral("Klarer ikke å komprimere filen"));
        pending.append(out, qsizetype(sizeof out - z.avail_out));
        if (rc == Z_STREAM_END) done = true;
      } while (z.avail_out == 0);
      // pending is passed on whole, so a chunk may be somewhat larger than kUploadChunk; what is
      // left at the end goes out as a last, smaller one.
      if (pending.size() >= kUploadChunk) {
        sink(pending);
        pending.clear();
      }
    }
    if (!pending.isEmpty()) sink(pending);
  } catch (...) {
    // zlib's state is plain C memory that no destructor frees, so it is released here before the
    // error goes on.
    deflateEnd(&z);
    throw;
  }
  deflateEnd(&z);
  result.sha256 = hash.Result();
  return result;
}

// Stores the compressed file into the new row's file column, chunk by chunk, and its signature.
void storeFile(db::Session* session, TOxaModuleKind kind, const QString& id, qint64 version, const QString& path,
               const QByteArray& privateKey) {
  // The version row must exist already: both statements here are updates, and an update that finds
  // no row stores nothing.
  const bool app = kind == TOxaModuleKind::Application;
  const QString table = app ? QStringLiteral("app__app_versjonar") : QStringLiteral("app__pakke_versjonar");
  const QString idColumn = app ? QStringLiteral("app_id") : QStringLiteral("pakke_id");
  const QString fileColumn = app ? QStringLiteral("binkode") : QStringLiteral("bpl");
  db::Query append(session);
  // Each chunk is joined to what the column holds. In SQL null || chunk is null, so the column has
  // to start as an empty value, and since the inserts do not name it, that must come from the
  // table's default.
  append.setSql(QStringLiteral("update ") + table + QStringLiteral(" set ") + fileColumn + QStringLiteral(" = ") +
                fileColumn + QStringLiteral(" || :del where ") + idColumn +
                QStringLiteral(" = :id and versjon = :versjon::bigint"));
  append.declareVariable(QStringLiteral("del"), db::DataType::Blob);
  append.declareVariable(QStringLiteral("id"), db::DataType::Text);
  append.declareVariable(QStringLiteral("versjon"), db::DataType::Text);
  append.setVariable(QStringLiteral("id"), id);
  append.setVariable(QStringLiteral("versjon"), QString::number(version));
  // Only :del changes from chunk to chunk, so the statement is prepared once and run again. The
  // chunks must arrive in file order, as each goes on the end.
  const Compressed c = compressFile(path, [&](const QByteArray& chunk) {
    append.setVariable(QStringLiteral("del"), chunk);
    append.execute();
  });
  // The hash and size are known only after the whole file has gone through, so the signature comes
  // in a second statement. Upgrade rebuilds this text with the name from the catalogue row, so the
  // file's name must be spelled just as it is there.
  const QByteArray signature = OXA_ModuleSignature::Sign(
      privateKey, OXA_ModuleSignature::SignedText(QLatin1String(namesOf(kind).kind), id, QFileInfo(path).fileName(),
                                                  version, c.bytes, c.sha256));
  // Replaces the size given at the insert with the number of bytes actually read, the number the
  // signature covers.
  db::Query finish(session);
  finish.setSql(QStringLiteral("update ") + table + QStringLiteral(" set signatur = :signatur, bytes = :bytes where ") +
                idColumn + QStringLiteral(" = :id and versjon = :versjon::bigint"));
  bind(finish, {{"signatur", db::DataType::Blob, signature},
                {"bytes", db::DataType::Integer, c.bytes},
                {"id", db::DataType::Text, id},
                {"versjon", db::DataType::Text, QString::number(version)}});
  finish.execute();
}

void requireSession(db::Session* session) {
  // Called before the first query, so that a missing session gives a message instead of a null
  // pointer in use.
  if (!session) throw Exception(QStringLiteral("Sesjonen er udefinert"));
}

// The package's name, the version stored before and the file's version.
struct PackageRegistration {
  QString name;
  // -1 when no version is stored or the lookup failed; any real file version then counts as newer.
  qint64 storedVersion = -1;
  // -1 means that the file carries no version information, and registration stops there.
  qint64 fileVersion = -1;
};

// Stores the file as a new version if it is newer than the highest one stored, links it to the
// parent that requires it, and for a new version goes on to the packages it requires itself. An
// empty parentName means that nothing requires it and no link is written.
PackageRegistration registerPackageFileVersion(TOxaModuleVersionControl* control, const QString& parentName,
                                               qint64 parentVersion, const QString& path) {
  db::Session* session = control->Session();
  if (path.isEmpty()) throw Exception(fmt(QStringLiteral("Tomt filnavn for modul [%s]"), {QString()}));
  PackageRegistration r;
  r.name = QFileInfo(path).fileName();
  r.fileVersion = OXA_FileUtils::GetFileVersion64(path);
  // Package ids are file names in upper case, so lookups do not depend on how the file's name is
  // spelled.
  const QString id = r.name.toUpper();
  // A failed lookup is shown but does not stop the registration: storedVersion stays -1, and the
  // insert further down meets the database again.
  try {
    db::Query q(session);
    q.setSql(
        QStringLiteral("select max(versjon)::text as versjon from app__pakke_versjonar where pakke_id = :pakke_id"));
    q.declareVariable(QStringLiteral("pakke_id"), db::DataType::Text);
    q.setVariable(QStringLiteral("pakke_id"), id);
    q.execute();
    // max() over no rows still answers one row, holding null, so eof alone would not tell that
    // nothing is stored. The version travels as text and is turned into 64 bits here.
    r.storedVersion = (!q.eof() && !q.fieldIsNull(0)) ? q.fieldAsString(0).toLongLong() : -1;
  } catch (const db::DbError& e) {
    ShowMessage(e.message());
  }
  if (r.fileVersion == -1) throw Exception(fmt(QStringLiteral("Finner ikke versjonsinformasjon for [%s]"), {path}));
  {
    db::Query q(session);
    q.setSql(QStringLiteral("insert into app__pakke (pakke_namn, reg_prosedyre, katalog) "
                            "values (:pakke_namn, :reg_prosedyre, :katalog) on conflict do nothing"));
    bind(q, {{"pakke_namn", db::DataType::Text, r.name},
             {"reg_prosedyre", db::DataType::Text, QVariant()},
             {"katalog", db::DataType::Text, QStringLiteral("{app}")}});
    try {
      q.execute();
    } catch (const db::DbError&) {
      // The package row exists already, or cannot be written: the version row below tells.
    }
  }
  // With 5 stored and 7 in the file, the version is inserted; with 7 and 7, or 9 and 7, nothing is
  // stored and only the link below is written.
  if (r.storedVersion < r.fileVersion) {
    // Read before the insert, so that a missing or wrong key stops the work before there is a
    // version row without contents.
    const QByteArray key = control->ReadSigningKey();
    db::Query q(session);
    q.setSql(QStringLiteral("insert into app__pakke_versjonar (pakke_id, versjon, bytes) "
                            "values (:pakke_id, :versjon::bigint, :bytes)"));
    bind(q, {{"pakke_id", db::DataType::Text, id},
             {"versjon", db::DataType::Text, QString::number(r.fileVersion)},
             {"bytes", db::DataType::Integer, QFileInfo(path).size()}});
    q.execute();
    storeFile(session, TOxaModuleKind::Package, id, r.fileVersion, path, key);
  }
  // The parent is the dependent side (pakke_id) and this package the one it builds on
  // (basis_pakke_id). The link is written also when this version was stored earlier, since a new
  // parent may require an old package.
  if (!parentName.isEmpty()) {
    db::Query q(session);
    q.setSql(
        QStringLiteral("insert into app__pakke_versjonar_kopling (pakke_id, versjon, basis_pakke_id, basis_versjon) "
                       "values (:pakke_id, :versjon::bigint, :basis_pakke_id, :basis_versjon::bigint) "
                       "on conflict do nothing"));
    for (const char* v : {"pakke_id", "versjon", "basis_pakke_id", "basis_versjon"})
      q.declareVariable(QLatin1String(v), db::DataType::Text);
    q.setVariable(QStringLiteral("pakke_id"), parentName.toUpper());
    q.setVariable(QStringLiteral("versjon"), QString::number(parentVersion));
    q.setVariable(QStringLiteral("basis_pakke_id"), id);
    q.setVariable(QStringLiteral("basis_versjon"), QString::number(r.fileVersion));
    q.execute();
  }
  // This condition also ends the recursion: the version row is inserted before the descent, so a
  // package met again through another one finds its version stored and goes no deeper.
  if (r.storedVersion < r.fileVersion) {
    // A new version must load as the clients will load it; the packages it requires then go
    // with it, each registered as required by this version. Only files of the program's folder
    // that carry a version stamp are packages: the rest are the system's libraries or our layers.
    QLibrary package(QFileInfo(path).absoluteFilePath());
    // A QLibrary going out of scope does not unload the library, so the package stays in the
    // process and is listed among its loaded modules from now on.
    if (!package.load()) throw Exception(QStringLiteral("Kan ikkje laste modul "));
    const QString folder = control->ApplicationDirectory();
    for (QString required : RequiredLibraries(path)) {
      // "libabc" becomes "libabc.so", while "libabc.so.6" has the suffix "6" and is left as it is.
      if (QFileInfo(required).suffix().isEmpty()) required += QStringLiteral(".so");
      // A required name with a folder part cannot be a file directly in the program's folder, so
      // it is passed over.
      if (!IsBareFileName(required)) continue;
      const QString file = folder + required;
      if (!QFileInfo(file).isFile() || OXA_FileUtils::GetFileVersion64(file) == -1) continue;
      registerPackageFileVersion(control, r.name, r.fileVersion, file);
    }
  }
  return r;
}

// Moves the new file onto the target, keeping the old one as target + ".bak". The target is
// never missing on the way: the backup is a second link to it, and the rename replaces the name
// in one step, which a running program's file allows.
bool replaceKeepingBackup(const QString& newFile, const QString& target) {
  // False leaves it to the caller to have the file moved at the restart; Upgrade writes a rename
  // line then.
  if (!QFileInfo::exists(newFile)) return false;
  if (QFileInfo::exists(target)) {
    const QString backup = target + QStringLiteral(".bak");
    // link() fails when its new name is taken, so the backup of an earlier upgrade has to go
    // first. Only one generation is kept.
    if (QFileInfo::exists(backup) && !QFile::remove(backup)) return false;
    // Some file systems have no hard links; the move with a backup is the way out there.
    if (::link(QFile::encodeName(target).constData(), QFile::encodeName(backup).constData()) != 0)
      return OXA_FileUtils::MoveFileWithBackup(newFile, target, true);
  }
  // rename works only within one file system, which is why Upgrade makes the new file in the
  // target's own folder.
  return ::rename(QFile::encodeName(newFile).constData(), QFile::encodeName(target).constData()) == 0;
}

// Compares the paths as text after "." and ".." are resolved. The slash added to the folder
// matters: without it "/opt/oxa2/x" would count as inside "/opt/oxa". The folder itself is not
// inside itself.
bool isInside(const QString& path, const QString& folder) {
  const QString clean = QDir::cleanPath(path);
  QString f = QDir::cleanPath(folder);
  if (!f.endsWith(u'/')) f += u'/';
  return clean.startsWith(f);
}

// One "key=value" line. A key with "=" or a line break in either part could not be read back as
// written, so it is refused.
QByteArray restartLine(const QString& key, const QString& value) {
  // An "=" in the value is let through, as a parameter such as mode=1 in the cmdline line needs
  // it; only the key is bound by that rule.
  if (key.contains(u'=') || key.contains(u'\n') || value.contains(u'\n') || key.contains(u'\r') ||
      value.contains(u'\r'))
    throw Exception(fmt(QStringLiteral("Filnavnet [%s] kan ikke skrives i omstartfilen"), {key}));
  return key.toUtf8() + '=' + value.toUtf8() + '\n';
}

}  // namespace

// ---- Free routines --------------------------------------------------------------------------------

bool IsBareFileName(const QString& name) {
  // The length is counted in UTF-16 units, not in the bytes the file system stores.
  if (name.isEmpty() || name.size() > 255 || name == QStringLiteral(".") || name == QStringLiteral("..")) return false;
  for (const QChar c : name) {
    // The backslash is refused too, although Linux allows it in a file name, so a path written
    // with either separator is turned down.
    if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  }
  return true;
}

// Starts at 1 to skip the program itself. From {prog, -U, name, /x} only /x is kept.
QStringList ParametersForRestart(const QStringList& arguments) {
  QStringList kept;
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    const bool isSwitch = a.size() == 2 && (a[0] == u'-' || a[0] == u'/') && a[1].toLower() == u'u';
    if (isSwitch) {
      // The next argument is taken as the switch's value unless it looks like a switch itself: in
      // {prog, -u, /x} the /x is kept.
      if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(u'-') && !arguments[i + 1].startsWith(u'/')) ++i;
      continue;
    }
    kept << a;
  }
  return kept;
}

// The line begins with a blank unless the list is empty. The parameters a, "b c" and an empty one
// give a, then b c in quotes, then two quotes with nothing between, so that the empty one is not
// lost.
QString JoinRestartParameters(const QStringList& parameters) {
  QString line;
  for (QString p : parameters) {
    if (p.isEmpty() || p.contains(u' ') || p.contains(u'"') || p.contains(u'\t')) {
      // The quotes inside are tripled before the outer ones are put on; the other way round the
      // outer ones would be tripled as well.
      p.replace(QStringLiteral("\""), QStringLiteral("\"\"\""));
      p = u'"' + p + u'"';
    }
    line += u' ' + p;
  }
  return line;
}

// Reads the section table straight from the mapped file, without loading the library, so none of
// its code runs. Files that cannot be read or mapped, empty ones among them, give an empty list.
QStringList RequiredLibraries(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const qint64 size = file.size();
  const uchar* data = file.map(0, size);
  if (!data || size < qint64(sizeof(Elf64_Ehdr))) return {};
  // Every offset and count below comes from the file: each is checked against its size first.
  const auto inside = [size](quint64 offset, quint64 length) {
    // Written as a subtraction because offset + length could overflow. With a size of 100, offset
    // 90 and length 20 fail, since only 10 bytes are left.
    return offset <= quint64(size) && length <= quint64(size) - offset;
  };
  Elf64_Ehdr header;
  // Copied out rather than read through a cast pointer: offsets taken from the file need not be
  // aligned for the structure.
  std::memcpy(&header, data, sizeof header);
  const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != (littleEndian ? ELFDATA2LSB : ELFDATA2MSB) ||
      header.e_shentsize != sizeof(Elf64_Shdr) || !inside(header.e_shoff, quint64(header.e_shnum) * sizeof(Elf64_Shdr)))
    return {};
  // The index must be below e_shnum; the header check above covers the section table only that
  // far.
  const auto section = [&](quint64 index) {
    Elf64_Shdr s;
    std::memcpy(&s, data + header.e_shoff + index * sizeof(Elf64_Shdr), sizeof s);
    return s;
  };
  QStringList names;
  for (quint64 i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr dynamic = section(i);
    // sh_link of a dynamic section is the index of the section holding its strings, where the
    // library names are.
    if (dynamic.sh_type != SHT_DYNAMIC || dynamic.sh_link >= header.e_shnum) continue;
    const Elf64_Shdr strings = section(dynamic.sh_link);
    if (!inside(dynamic.sh_offset, dynamic.sh_size) || !inside(strings.sh_offset, strings.sh_size)) return {};
    // Only whole entries are read. An entry has 16 bytes, so a section of 40 bytes gives those at
    // 0 and 16, and the last 8 bytes are left alone.
    for (quint64 at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, data + dynamic.sh_offset + at, sizeof entry);
      if (entry.d_tag == DT_NULL) break;
      // The value of a DT_NEEDED entry is an offset into the string section; one past its end
      // names nothing.
      if (entry.d_tag != DT_NEEDED || entry.d_un.d_val >= strings.sh_size) continue;
      const char* name = reinterpret_cast<const char*>(data + strings.sh_offset + entry.d_un.d_val);
      // Stops at the end of the string section if the name has no terminating zero before it.
      const qsizetype length = qsizetype(qstrnlen(name, uint(strings.sh_size - entry.d_un.d_val)));
      names << QFile::decodeName(QByteArray(name, length));
    }
    // The first dynamic section holds the answer; no further section is looked at.
    break;
  }
  return names;
}

QStringList LoadedProgramModules(const QString& applicationFile) {
  const QString appFile = applicationFile.isEmpty() ? QCoreApplication::applicationFilePath() : applicationFile;
  // dl_iterate_phdr takes a C callback, which cannot capture, so the folder and the result travel
  // through its data pointer. The program file is put in by hand because the loader reports the
  // main program with an empty name, which the callback skips.
  struct Walk {
    QString appDir;
    QStringList files;
  } walk{QFileInfo(appFile).absolutePath() + u'/', {appFile}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        auto* w = static_cast<Walk*>(data);
        // The kernel's own object has a bare name and no file: only real files count.
        if (!info->dlpi_name || info->dlpi_name[0] != '/') return 0;
        const QString path = QFileInfo(QFile::decodeName(info->dlpi_name)).absoluteFilePath();
        if (!QFileInfo(path).isFile()) return 0;
        // The main program may be met again under its full path, and the check keeps it from being
        // listed twice. Callers rely on it being entry 0.
        if (isInside(path, w->appDir) && !w->files.contains(path)) w->files << path;
        // Any value other than 0 would end the walk at this library.
        return 0;
      },
      &walk);
  return walk.files;
}

// Looks only at the variable, not at the pipe, and so takes nothing.
bool HasHandedOverLogon() { return qEnvironmentVariableIsSet(kLogonFdVariable); }

// Reads user, password and database, separated by zero bytes, as RestartApplication wrote them. A
// second call answers an empty logon, since the first has removed the variable.
TOxaRestartLogon TakeHandedOverLogon() {
  TOxaRestartLogon logon;
  const QByteArray value = qgetenv(kLogonFdVariable);
  // Removed before anything is checked, so the variable is gone however the rest turns out.
  qunsetenv(kLogonFdVariable);
  bool ok = false;
  const int fd = value.toInt(&ok);
  // 0, 1 and 2 are the standard streams and must not be read empty and closed here.
  if (!ok || fd < 3) return logon;
  struct stat st {};
  // The number may come from an environment that was merely inherited; a descriptor that is not a
  // pipe belongs to something else and is left untouched.
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return logon;
  QByteArray data;
  char buffer[1024];
  // Reads until the writer's end is closed, which RestartApplication did before it started the
  // restarter. The size limit keeps a pipe with endless data from filling the memory.
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || data.size() > 64 * 1024) break;
    data.append(buffer, n);
  }
  ::close(fd);
  const QList<QByteArray> parts = data.split('\0');
  // Two separators give three parts; with fewer the message is incomplete and the logon stays
  // empty.
  if (parts.size() >= 3) {
    logon.User = QString::fromUtf8(parts[0]);
    logon.Password = QString::fromUtf8(parts[1]);
    logon.Database = QString::fromUtf8(parts[2]);
  }
  data.fill('\0');
  return logon;
}

// ---- TOxaLoadableModule -------------------------------------------------------------------------

TOxaLoadableModule::TOxaLoadableModule(TOxaModuleVersionControl* control) : m_control(control) {}

// An empty fileName registers the running program with its loaded packages, any other name one
// package file. If registering throws, no object is left.
std::unique_ptr<TOxaLoadableModule> TOxaLoadableModule::CreateAndRegister(TOxaModuleVersionControl* control,
                                                                          const QString& fileName) {
  auto module = std::make_unique<TOxaLoadableModule>(control);
  module->Register(fileName);
  return module;
}

// Only reads: the object describes the stored version and the local file beside it, and nothing is
// written until Upgrade.
std::unique_ptr<TOxaLoadableModule> TOxaLoadableModule::CreateByName(TOxaModuleVersionControl* control,
                                                                     const QString& moduleName) {
  auto module = std::make_unique<TOxaLoadableModule>(control);
  module->LoadFromDatabase(moduleName);
  return module;
}

// Fills the object from the catalogue and then finds the local file that belongs to it. The
// comparison itself is left to IsOutdated.
void TOxaLoadableModule::LoadFromDatabase(const QString& moduleName) {
  const auto refuseName = [](const QString& name) {
    throw Exception(fmt(QStringLiteral("Ugyldig modulnavn [%s]: navnet kan ikke inneholde kataloger"), {name}));
  };
  if (!IsBareFileName(moduleName)) refuseName(moduleName);
  requireSession(m_control->Session());
  db::Query q(m_control->Session());
  // The id may belong to a program or a package, so both views are asked and the type column tells
  // which one answered.
  q.setSql(QStringLiteral(
      "select app_namn as namn, versjon::text as versjon, bytes, 'app' as type, katalog from app__app_versjon "
      "where app_id = :id union all "
      "select pakke_namn as namn, versjon::text as versjon, bytes, 'pkg' as type, katalog from app__pakke_versjon "
      "where pakke_id = :id"));
  q.declareVariable(QStringLiteral("id"), db::DataType::Text);
  q.setVariable(QStringLiteral("id"), moduleName.toUpper());
  q.execute();
  if (q.eof()) {
    DebugWindow().Warning(fmt(QStringLiteral("Modulen [%s] finnes ikke"), {moduleName.toUpper()}));
    RaiseAbort();
  }
  for (; !q.eof(); q.next()) {
    const QString name = q.fieldAsString(QStringLiteral("NAMN"));
    // The stored name is checked as well as the asked one, because it is the stored one that is
    // joined to a folder below.
    if (!IsBareFileName(name)) refuseName(name);
    ID = moduleName.toUpper();
    DbVersion = q.fieldAsString(QStringLiteral("VERSJON")).toLongLong();
    Name = name;
    Bytes = q.fieldAsInteger(QStringLiteral("BYTES"));
    Kind = q.fieldAsString(QStringLiteral("TYPE")) == QStringLiteral("app") ? TOxaModuleKind::Application
                                                                            : TOxaModuleKind::Package;
    // Files are looked for, and written, only in the program's own folder.
    const QString appDir = m_control->ApplicationDirectory();
    // For the running program the path is taken just as ApplicationFile gives it, the spelling of
    // the first entry in the list of loaded modules that Upgrade compares with.
    const QString own = Kind == TOxaModuleKind::Application &&
                                QFileInfo(m_control->ApplicationFile()).fileName() == Name
                            ? m_control->ApplicationFile()
                            : appDir + Name;
    if (QFileInfo(own).isFile()) {
      LocalPath = own;
      LocalVersion = OXA_FileUtils::GetFileVersion64(own);
    } else {
      // With the program in /opt/oxa, the folder "{app}" and the name x.so give "/opt/oxa/" + "/"
      // + "x.so", which cleanPath turns into /opt/oxa/x.so.
      LocalPath = QDir::cleanPath(m_control->ExpandPathMacros(q.fieldAsString(QStringLiteral("KATALOG"))) +
                                  QStringLiteral("/") + Name);
      if (!isInside(LocalPath, appDir))
        throw Exception(fmt(QStringLiteral("Modulen [%s] skal ligge utenfor programmets katalog (%s) og blir ikke "
                                           "oppgradert"),
                            {Name, LocalPath}));
      // There is no local file yet. IsOutdated answers true because the file is missing, whatever
      // the version says.
      LocalVersion = 0;
    }
  }
}

// Leaves the object describing the file just registered, so it counts as up to date afterwards.
// Errors of the version insert, the file storing and the links pass on to the caller.
void TOxaLoadableModule::Register(const QString& fileName) {
  if (!fileName.isEmpty()) {
    const PackageRegistration r = registerPackageFileVersion(m_control, {}, -1, fileName);
    Kind = TOxaModuleKind::Package;
    Name = r.name;
    DbVersion = r.fileVersion;
    LocalPath = QFileInfo(fileName).absoluteFilePath();
  } else {
    // The packages loaded from the program's folder first, so that the program's row can name them.
    const QString appFile = m_control->ApplicationFile();
    const QString appName = QFileInfo(appFile).fileName();
    // Version and key are checked before the first insert, so a program without a version stamp or
    // a wrong key changes nothing in the database.
    const qint64 appVersion = OXA_FileUtils::GetFileVersion64(appFile);
    if (appVersion == -1) throw Exception(fmt(QStringLiteral("Finner ikke versjonsinformasjon for [%s]"), {appFile}));
    const QByteArray key = m_control->ReadSigningKey();
    db::Session* session = m_control->Session();
    {
      db::Query q(session);
      q.setSql(QStringLiteral("insert into app__applikasjon (app_id, app_namn) values (:app_id, :app_namn) "
                              "on conflict do nothing"));
      q.declareVariable(QStringLiteral("app_id"), db::DataType::Text);
      q.declareVariable(QStringLiteral("app_namn"), db::DataType::Text);
      q.setVariable(QStringLiteral("app_id"), appName.toUpper());
      q.setVariable(QStringLiteral("app_namn"), appName);
      try {
        q.execute();
      } catch (const db::DbError&) {
        // Without the program's row the version row below fails and says so.
      }
    }
    try {
      db::Query q(session);
      q.setSql(QStringLiteral("insert into app__app_versjonar (app_id, versjon, bytes) "
                              "values (:app_id, :versjon::bigint, :bytes)"));
      bind(q, {{"app_id", db::DataType::Text, appName.toUpper()},
               {"versjon", db::DataType::Text, QString::number(appVersion)},
               {"bytes", db::DataType::Integer, QFileInfo(appFile).size()}});
      q.execute();
    } catch (const db::DbError& e) {
      // A program version can be registered once only, unlike a package version, which is reused
      // when it is stored already. Other database errors pass on unchanged.
      if (e.code() == db::ErrorCode::UniqueViolation)
        throw Exception(fmt(QStringLiteral("Denne versjonen av %s er allereie registrert"), {appName}));
      throw;
    }
    storeFile(session, TOxaModuleKind::Application, appName.toUpper(), appVersion, appFile, key);
    const QStringList loaded = m_control->LoadedModuleFiles();
    // Entry 0 is the program itself.
    for (int i = 1; i < loaded.size(); ++i) {
      if (OXA_FileUtils::GetFileVersion64(loaded[i]) == -1) continue;  // a library of ours, not a package
      // Answers name and version also for a package stored earlier, and the link needs both: the
      // program's version must name every package version it runs with.
      const PackageRegistration r = registerPackageFileVersion(m_control, {}, -1, loaded[i]);
      db::Query q(session);
      q.setSql(QStringLiteral("insert into app__app_pakke_ver_kpl (app_id, app_versjon, pakke_id, pakke_versjon) "
                              "values (:app_id, :app_versjon::bigint, :pakke_id, :pakke_versjon::bigint)"));
      for (const char* v : {"app_id", "app_versjon", "pakke_id", "pakke_versjon"})
        q.declareVariable(QLatin1String(v), db::DataType::Text);
      q.setVariable(QStringLiteral("app_id"), appName.toUpper());
      q.setVariable(QStringLiteral("app_versjon"), QString::number(appVersion));
      q.setVariable(QStringLiteral("pakke_id"), r.name.toUpper());
      q.setVariable(QStringLiteral("pakke_versjon"), QString::number(r.fileVersion));
      q.execute();
    }
    Kind = TOxaModuleKind::Application;
    Name = appName;
    DbVersion = appVersion;
    LocalPath = appFile;
  }
  ID = Name.toUpper();
  // The local file is the one just stored, so IsOutdated answers false as long as it exists.
  LocalVersion = DbVersion;
  RestartNeeded = false;
}

// Local 3 against stored 5 is outdated, 5 against 5 is not. A file without a version stamp has -1
// and so falls behind any version from 0 up.
bool TOxaLoadableModule::IsOutdated() const { return !QFileInfo::exists(LocalPath) || LocalVersion < DbVersion; }

// Fetches the stored version into a temporary file, checks it against its signature and only then
// lets it replace the local one. Errors before the temporary file exists are thrown; later ones
// are shown as a message and end only this module's upgrade.
void TOxaLoadableModule::Upgrade() {
  QProgressDialog* progress = m_control->ProgressDialog();
  const auto message = [this](qint64 written) {
    return fmt(QStringLiteral("Oppgraderer programfil (%d kb av %d kb er lagret)"), {written / 1000, Bytes / 1000});
  };
  // A destructor does this so that the dialog goes away on the early throws as well as at the
  // normal end.
  struct HideAtEnd {
    QProgressDialog* p;
    ~HideAtEnd() {
      p->hide();
      p->reset();  // stops its timer, which would show it again
    }
  } hideAtEnd{progress};
  // The dialog counts in int, so sizes beyond INT_MAX are capped; the same cap is applied at each
  // step.
  progress->setMaximum(int(qMin<qint64>(Bytes, INT_MAX)));
  progress->setValue(0);
  progress->setWindowTitle(fmt(QStringLiteral("Oppgraderer [%s]"), {Name}));
  progress->setLabelText(message(0));
  progress->show();
  // The upgrade blocks the event loop, so the dialog is drawn only when events are handled here
  // and after each written block.
  QCoreApplication::processEvents();

  // Repeats the checks of LoadFromDatabase at the point of writing, before any file is made.
  if (!IsBareFileName(Name) || !isInside(LocalPath, m_control->ApplicationDirectory()))
    throw Exception(fmt(QStringLiteral("Ugyldig modulnavn [%s]: navnet kan ikke inneholde kataloger"), {Name}));
  // The new file is made next to its target (so that the rename is one step), under a name of
  // its own that nobody else can have made.
  QByteArray pattern = QFile::encodeName(QFileInfo(LocalPath).absolutePath() + QStringLiteral("/.oxaXXXXXX"));
  // mkstemp writes the name it chose back into pattern, which the chmod below still uses.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw Exception(QStringLiteral("Kan ikke opprette temporærfil"));
  const QString temp = QFile::decodeName(pattern);
  // Set when a rename line refers to the temporary file; it must then survive until the restarter
  // has moved it.
  bool keepTemp = false;
  bool fdOpen = true;
  try {
    const KindNames names = namesOf(Kind);
    db::Query info(m_control->Session());
    // Only the fixed names from namesOf are put into the text; id and version are bound as values.
    info.setSql(QStringLiteral("select signatur, bytes, length(%1) as lengde from %2 where %3 = :id and versjon = "
                               ":versjon::bigint")
                    .arg(QLatin1String(names.fileColumn), QLatin1String(names.view), QLatin1String(names.idColumn)));
    bind(info, {{"id", db::DataType::Text, ID}, {"versjon", db::DataType::Text, QString::number(DbVersion)}});
    info.execute();
    if (info.eof())
      throw Exception(fmt(QStringLiteral("Versjon %s av [%s] finnes ikke i databasen"),
                          {OXA_FileUtils::FormatFileVersion(DbVersion), Name}));
    const QByteArray signature = info.fieldAsBytes(0);
    const qint64 storedBytes = info.fieldAsInteger(1);
    const qint64 compressedLength = info.fieldAsInteger(2);

    db::Query chunk(m_control->Session());
    chunk.setSql(QStringLiteral("select substring(%1 from :fra for :lengde) as del from %2 where %3 = :id and "
                                "versjon = :versjon::bigint")
                     .arg(QLatin1String(names.fileColumn), QLatin1String(names.view), QLatin1String(names.idColumn)));
    // The version is bound in each statement, so signature and contents belong to the version read
    // at loading even if a newer one is stored meanwhile.
    bind(chunk, {{"fra", db::DataType::Integer, 1},
                 {"lengde", db::DataType::Integer, kStoredChunk},
                 {"id", db::DataType::Text, ID},
                 {"versjon", db::DataType::Text, QString::number(DbVersion)}});

    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw Exception(QStringLiteral("Klarer ikke å pakke ut filen"));
    OXA_ModuleSignature::Sha256 hash;
    qint64 written = 0;
    bool streamEnd = false;
    char out[kReadSize];
    try {
      // SQL's substring counts from 1. For 600000 compressed bytes the offsets 0, 262144 and
      // 524288 ask from 1, 262145 and 524289, and the last chunk holds 75712 bytes.
      for (qint64 offset = 0; offset < compressedLength && !streamEnd; offset += kStoredChunk) {
        chunk.setVariable(QStringLiteral("fra"), offset + 1);
        chunk.execute();
        QByteArray in = chunk.eof() ? QByteArray() : chunk.fieldAsBytes(0);
        // A missing chunk just ends the loop; streamEnd is then still false and the check further
        // down refuses the file.
        if (in.isEmpty()) break;
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = uInt(in.size());
        while (z.avail_in > 0 && !streamEnd) {
          z.next_out = reinterpret_cast<Bytef*>(out);
          z.avail_out = sizeof out;
          const int rc = inflate(&z, Z_NO_FLUSH);
          if (rc != Z_OK && rc != Z_STREAM_END)
            throw Exception(fmt(QStringLiteral("Den lagrede filen til [%s] er skadet"), {Name}));
          const qint64 n = qint64(sizeof out - z.avail_out);
          // A few compressed bytes can stand for any amount of data: nothing past the stored size
          // reaches the disk, whatever the stream holds.
          if (n > storedBytes - written)
            throw Exception(
                fmt(QStringLiteral("Den lagrede filen til [%s] er større enn oppgitt og er skadet"), {Name}));
          if (!writeAll(fd, out, n)) throw Exception(fmt(QStringLiteral("Kan ikke skrive filen [%s]"), {temp}));
          hash.Add(out, n);
          written += n;
          progress->setValue(int(qMin<qint64>(written, progress->maximum())));
          progress->setLabelText(message(written));
          QCoreApplication::processEvents();
          // Ends both loops; bytes stored after the end of the zlib stream are not looked at.
          if (rc == Z_STREAM_END) streamEnd = true;
        }
      }
    } catch (...) {
      inflateEnd(&z);
      throw;
    }
    inflateEnd(&z);
    progress->setValue(progress->maximum());
    // Nothing replaces a file unless it is exactly what was signed for this module and version.
    const bool whole = streamEnd && written == storedBytes;
    // Size and hash are those of the bytes written here, not the row's own figures. As id, name
    // and version are signed too, the contents of another module or version do not pass.
    const QByteArray signedText = OXA_ModuleSignature::SignedText(QLatin1String(names.kind), ID, Name, DbVersion,
                                                                  written, hash.Result());
    if (!whole || !OXA_ModuleSignature::Verify(m_control->PublicKey(), signedText, signature))
      throw Exception(fmt(QStringLiteral("Signaturen til [%s] versjon %s holder ikke. Filen er ikke tatt i bruk, og "
                                         "den gamle er beholdt."),
                          {Name, OXA_FileUtils::FormatFileVersion(DbVersion)}));
    // The contents must be on the disk before the file gets its real name; otherwise a power
    // failure could leave the new name on an incomplete file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
      fdOpen = false;
      throw Exception(fmt(QStringLiteral("Kan ikke skrive filen [%s]"), {temp}));
    }
    fdOpen = false;
    // The new file gets the old one's permissions; a new program file is executable.
    struct stat st {};
    // mkstemp makes the file readable and writable for its owner only, so without this step other
    // users could no longer run or load it.
    const mode_t mode = ::stat(QFile::encodeName(LocalPath).constData(), &st) == 0
                            ? (st.st_mode & 07777)
                            : (Kind == TOxaModuleKind::Application ? 0755 : 0644);
    ::chmod(pattern.constData(), mode);
    // Read while the file still has its temporary name, which is gone after the rename.
    LocalVersion = OXA_FileUtils::GetFileVersion64(temp);
    if (!replaceKeepingBackup(temp, LocalPath)) {
      // The target could not be replaced now, so the new file waits under its temporary name and
      // the pair is noted for the restarter.
      m_control->AddRenameLine(LocalPath, temp);
      keepTemp = true;
      RestartNeeded = true;
    }
    // The loader may have reached the same file through a symbolic link, so the resolved paths are
    // compared as well. A loaded module goes on running its old code until the restart.
    const QString canonical = QFileInfo(LocalPath).canonicalFilePath();
    for (const QString& loaded : m_control->LoadedModuleFiles()) {
      if (loaded == LocalPath || (!canonical.isEmpty() && QFileInfo(loaded).canonicalFilePath() == canonical))
        RestartNeeded = true;
    }
  } catch (const std::exception& e) {
    if (fdOpen) ::close(fd);
    // A half-written or refused file is not left behind in the program's folder.
    if (!keepTemp) QFile::remove(temp);
    // The program's own exceptions carry their text as a QString; others have only what().
    const auto* own = dynamic_cast<const oxa::Exception*>(&e);
    ShowMessage(own ? own->message() : QString::fromLocal8Bit(e.what()));
  }
}

// ---- TOxaModuleVersionControl --------------------------------------------------------------------

TOxaModuleVersionControl::TOxaModuleVersionControl(QObject* owner) : QObject(owner) {
  // Has no parent widget, so the destructor deletes it.
  m_progress = new QProgressDialog();
  m_progress->setWindowFlags(m_progress->windowFlags() | Qt::WindowStaysOnTopHint);
  // Upgrade does not ask whether the user cancelled, so no button is offered.
  m_progress->setCancelButton(nullptr);
  m_progress->setWindowTitle(QStringLiteral("Oppgraderer [%s]"));
  m_progress->setMaximum(100);
  m_progress->setValue(0);
  // Upgrade reaches the maximum before it has checked the signature; with these two on, the dialog
  // would close or start over at that point.
  m_progress->setAutoClose(false);
  m_progress->setAutoReset(false);
  m_progress->setMinimumDuration(0);
  m_progress->hide();
  // A new progress dialog shows itself after a while unless reset: this one shows only while an
  // upgrade runs.
  m_progress->reset();
  // The program's folder is the default, and a folder stored by SetBplDirectory takes its place.
  m_bplDirectory = ApplicationDirectory();
  QSettings settings(QSettings::UserScope, QStringLiteral("OXA"));
  settings.beginGroup(settingsGroup());
  if (settings.contains(QStringLiteral("BplDirectory")))
    m_bplDirectory = settings.value(QStringLiteral("BplDirectory")).toString();
}

TOxaModuleVersionControl::~TOxaModuleVersionControl() {
  delete m_progress;
  // Once a restarter is running, its own program file and the restart file lie in this folder, so
  // it must outlive this object.
  if (!m_privateDirectory.isEmpty() && !m_keepPrivateDirectory) QDir(m_privateDirectory).removeRecursively();
}

void TOxaModuleVersionControl::SetSession(db::Session* session) {
  // The services belong to one session and are made anew only when it changes or when there are
  // none yet.
  if (session == m_session && m_dbServices) return;
  m_session = session;
  m_dbServices = session ? CreateDBServices(session, false) : nullptr;
}

void TOxaModuleVersionControl::SetBplDirectory(const QString& folder) {
  m_bplDirectory = folder;
  QSettings settings(QSettings::UserScope, QStringLiteral("OXA"));
  settings.beginGroup(settingsGroup());
  settings.setValue(QStringLiteral("BplDirectory"), folder);
}

// Puts the program's own module in the list if it is not there, so a following UpgradeOutdated
// includes it. Errors from reading the database pass on.
bool TOxaModuleVersionControl::CheckForNewVersion() {
  if (m_disabled) return false;
  FindOrAddModule(QFileInfo(ApplicationFile()).fileName());
  for (const auto& m : m_modules)
    if (m->IsOutdated()) return true;
  return false;
}

TOxaLoadableModule* TOxaModuleVersionControl::FindOrAddModule(const QString& name) {
  // A module's ID is its file name in upper case, as the database keeps it.
  const QString id = name.toUpper();
  // A module found here is not read again, so it keeps the stored version it was loaded with.
  for (const auto& m : m_modules)
    if (m->ID == id) return m.get();
  // The module is loaded before the list grows; if loading throws, the list is unchanged.
  m_modules.push_back(TOxaLoadableModule::CreateByName(this, name));
  return m_modules.back().get();
}

// Covers only modules already in the list. One whose upgrade failed keeps its old version and is
// tried again at the next call.
void TOxaModuleVersionControl::UpgradeOutdated() {
  if (m_disabled) return;
  for (const auto& m : m_modules)
    if (m->IsOutdated()) m->Upgrade();
}

// Fetches each module whether or not it is outdated, and also when the check is disabled. The
// registering methods add modules without looking for the same ID, hence the list of those done.
void TOxaModuleVersionControl::UpgradeAll() {
  QStringList done;
  for (const auto& m : m_modules) {
    if (done.contains(m->ID)) continue;
    done << m->ID;
    m->Upgrade();
  }
}

bool TOxaModuleVersionControl::RestartNeeded() const {
  for (const auto& m : m_modules)
    if (m->RestartNeeded) return true;
  return false;
}

QString TOxaModuleVersionControl::ApplicationFile() const {
  return m_applicationFile.isEmpty() ? QCoreApplication::applicationFilePath() : m_applicationFile;
}

// The slash at the end is part of the result; callers join a file name straight onto it.
QString TOxaModuleVersionControl::ApplicationDirectory() const {
  QString dir = QFileInfo(ApplicationFile()).absolutePath();
  if (!dir.endsWith(u'/')) dir += u'/';
  return dir;
}

QByteArray TOxaModuleVersionControl::PublicKey() const {
  return m_publicKey.isEmpty() ? OXA_ModuleSignature::BuiltInPublicKey() : m_publicKey;
}

// Checks the key before it is used, so every caller gets either a fitting key or an exception.
QByteArray TOxaModuleVersionControl::ReadSigningKey() const {
  if (m_signingKeyFile.isEmpty())
    throw Exception(QStringLiteral("Velg først filen med den private nøkkelen som nye versjoner skal signeres med"));
  QFile file(m_signingKeyFile);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(fmt(QStringLiteral("Kan ikke lese nøkkelfilen [%s]: %s"), {m_signingKeyFile, file.errorString()}));
  const QByteArray key = file.readAll();
  // A key that does not match the program's own public key would store versions no client takes.
  if (OXA_ModuleSignature::PublicKeyOf(key).trimmed() != PublicKey().trimmed())
    throw Exception(
        fmt(QStringLiteral("Nøkkelen i [%s] passer ikke til programmets offentlige nøkkel"), {m_signingKeyFile}));
  return key;
}

// Replaces the first occurrence of each macro, in any case. In /opt/oxa, "{SYS}/x" becomes
// "/opt/oxa/x".
QString TOxaModuleVersionControl::ExpandPathMacros(const QString& text) const {
  QString result = text;
  const auto replaceFirst = [&result](const QString& macro, const QString& value) {
    const int at = result.indexOf(macro, 0, Qt::CaseInsensitive);
    if (at >= 0) result.replace(at, macro.size(), value);
  };
  // The program's folder stands for the Windows and system folders of old: files go nowhere else.
  QString folder = ApplicationDirectory();
  // {sys} and {win} stand for the folder without its slash at the end, while {app} below includes
  // it.
  folder.chop(1);
  replaceFirst(QStringLiteral("{sys}"), folder);
  replaceFirst(QStringLiteral("{win}"), folder);
  replaceFirst(QStringLiteral("{app}"), ApplicationDirectory());
  return result;
}

TOxaLoadableModule* TOxaModuleVersionControl::RegisterApplication() {
  requireSession(m_session);
  // The empty name tells Register to take the running program. The module joins the list only when
  // registering has succeeded.
  m_modules.push_back(TOxaLoadableModule::CreateAndRegister(this, QString()));
  return m_modules.back().get();
}

TOxaLoadableModule* TOxaModuleVersionControl::RegisterPackageFile(const QString& fileName) {
  requireSession(m_session);
  // Packages come only from the program's own folder, where the clients will put them too.
  const QFileInfo info(fileName);
  // Being inside is not enough: the last condition refuses subfolders, because the clients put a
  // package directly in the folder.
  if (!info.isFile() || !isInside(info.absoluteFilePath(), ApplicationDirectory()) ||
      info.absolutePath() + u'/' != ApplicationDirectory())
    throw Exception(fmt(QStringLiteral("Pakker kan bare registreres fra programmets katalog (%s): [%s]"),
                        {ApplicationDirectory(), fileName}));
  auto module = std::make_unique<TOxaLoadableModule>(this);
  module->Register(info.absoluteFilePath());
  m_modules.push_back(std::move(module));
  return m_modules.back().get();
}

// Made at the first call and reused afterwards. mkdtemp picks an unused name and gives access to
// the owner only.
QString TOxaModuleVersionControl::PrivateDirectory() {
  if (m_privateDirectory.isEmpty()) {
    QByteArray pattern = QFile::encodeName(GetTempDirectory() + QStringLiteral("oxa-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
      throw Exception(fmt(QStringLiteral("Finner ikke katalogen for temporære filer (%d)"), {errno}));
    m_privateDirectory = QFile::decodeName(pattern);
  }
  return m_privateDirectory;
}

QString TOxaModuleVersionControl::GetRestartIniFile() {
  if (m_restartIniFile.isEmpty()) {
    QByteArray pattern = QFile::encodeName(PrivateDirectory() + QStringLiteral("/iniXXXXXX.tmp"));
    // The 4 is the length of ".tmp", which mkstemps leaves in place behind the random part.
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) throw Exception(QStringLiteral("Kan ikke opprette temporærfil"));
    ::close(fd);
    m_restartIniFile = QFile::decodeName(pattern);
  }
  return m_restartIniFile;
}

// Writes the whole section anew from the collected pairs each time, so the file on disk has every
// rename so far even before RestartApplication is called.
void TOxaModuleVersionControl::AddRenameLine(const QString& target, const QString& newFile) {
  m_renameLines.append({target, newFile});
  QFile file(GetRestartIniFile());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Exception(QStringLiteral("Kan ikke opprette temporærfil"));
  QByteArray text = "[rename]\n";
  for (const auto& [t, n] : std::as_const(m_renameLines)) text += restartLine(t, n);
  file.write(text);
}

QStringList TOxaModuleVersionControl::LoadedModuleFiles() const { return LoadedProgramModules(ApplicationFile()); }

// Applies to every control object in the process; an empty function brings back the normal exit.
void TOxaModuleVersionControl::SetRestartTerminator(std::function<void(qint64)> terminator) {
  g_terminator = std::move(terminator);
}
bool TOxaModuleVersionControl::HasRestartTerminator() { return bool(g_terminator); }

// Writes the restart file, unpacks the restarter, starts it and then ends this process or calls
// the terminator. Until the restarter has started, a failure throws the one general message and
// this program goes on running.
void TOxaModuleVersionControl::RestartApplication(bool keepParameters, const TOxaRestartLogon& logon) {
  const QString failed = QStringLiteral("Klarer ikke å starte programmet på nytt");
  QString restarter;
  QString iniFile;
  try {
    const QString application = ApplicationFile();
    const QStringList parameters = keepParameters ? ParametersForRestart(QCoreApplication::arguments()) : QStringList();
    iniFile = GetRestartIniFile();
    // The file is written from the start again, so the rename lines noted earlier are repeated
    // ahead of the restart section.
    QByteArray text = "[rename]\n";
    for (const auto& [t, n] : std::as_const(m_renameLines)) text += restartLine(t, n);
    text += "[restart]\n";
    text += restartLine(QStringLiteral("application"), application);
    text += restartLine(QStringLiteral("cmdline"), JoinRestartParameters(parameters));
    text += restartLine(QStringLiteral("handle"), QString::number(::getpid()));
    QFile ini(iniFile);
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) || ini.write(text) != text.size())
      throw Exception(failed);
    ini.close();
    restarter = PrivateDirectory() + QStringLiteral("/oxainit");
    // A copy may be left from an earlier attempt that failed; it would otherwise be written over
    // in place.
    QFile::remove(restarter);
    // The restarter is built in as a Qt resource, which cannot be executed, so it is copied out to
    // a real file first.
    QFile resource(QStringLiteral(":/oxa/restarter/oxainit"));
    if (!resource.open(QIODevice::ReadOnly)) throw Exception(failed);
    QFile out(restarter);
    if (!out.open(QIODevice::WriteOnly) || out.write(resource.readAll()) != resource.size()) throw Exception(failed);
    out.close();
    if (!out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) throw Exception(failed);
  } catch (const Exception&) {
    // Replaces the detailed messages, such as that of a refused line or folder, by the general
    // one.
    throw Exception(failed);
  }

  // The logon goes into a pipe that only the restarter (and after it the program) inherits.
  int logonFd = -1;
  if (!logon.IsEmpty()) {
    int fds[2];
    // O_CLOEXEC keeps both ends from being inherited under these numbers; the child gets only the
    // copy made at kLogonFd.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw Exception(failed);
    QByteArray data = logon.User.toUtf8() + '\0' + logon.Password.toUtf8() + '\0' + logon.Database.toUtf8();
    // Nobody reads yet, so the text must fit in the pipe's buffer or the write would wait. The
    // writing end is closed straight after, which is how the reader finds the end.
    const bool ok = writeAll(fds[1], data.constData(), data.size());
    data.fill('\0');
    ::close(fds[1]);
    if (!ok) {
      ::close(fds[0]);
      throw Exception(failed);
    }
    logonFd = fds[0];
  }
  QList<QByteArray> env;
  // An old entry for the logon descriptor is dropped, so the child never sees two of them or one
  // without a pipe.
  for (char** e = environ; *e; ++e) {
    const QByteArray entry(*e);
    if (!entry.startsWith(QByteArray(QByteArray(kLogonFdVariable) + '='))) env << entry;
  }
  if (logonFd >= 0) env << QByteArray(kLogonFdVariable) + '=' + QByteArray::number(kLogonFd);
  std::vector<char*> envp;
  // envp points into the byte arrays of env, so env must stay unchanged until the restarter has
  // been started.
  for (QByteArray& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  QByteArray program = QFile::encodeName(restarter);
  QByteArray argument = QFile::encodeName(iniFile);
  char* argv[] = {program.data(), argument.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (logonFd >= 0) {
    if (logonFd == kLogonFd) {
      // dup2 onto itself would keep close-on-exec; move it out of the way first.
      const int moved = ::fcntl(logonFd, F_DUPFD_CLOEXEC, 10);
      ::close(logonFd);
      logonFd = moved;
    }
    // The copy made by dup2 has no close-on-exec flag and so is the one descriptor of the pipe
    // that survives into the restarter.
    posix_spawn_file_actions_adddup2(&actions, logonFd, kLogonFd);
  }
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copy by now; this one is closed whether or not the start succeeded.
  if (logonFd >= 0) ::close(logonFd);
  if (rc != 0) throw Exception(failed);
  // Set before either way out, as the destructor would otherwise remove the folder the restarter
  // is working from.
  m_keepPrivateDirectory = true;
  if (g_terminator) {
    g_terminator(qint64(pid));
    return;
  }
  // std::exit runs the exit handlers and static destructors but does not unwind the stack, so
  // objects in the calling functions are not destroyed.
  std::exit(0);
}

}  // namespace oxa
