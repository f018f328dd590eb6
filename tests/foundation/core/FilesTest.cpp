// The memory-mapped file, version stamps, the search path, moves with backup or message, and
// opening documents with their program.

#include "BasicsTestSupport.h"
#include "L1MemoryMappedFile.h"
#include "OXA_FileUtils.h"
#include "OXA_VersionStamp.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace oxa;

// This test program carries a stamp of its own, as every binary of the system does.
#define TEST_STAMP (2, 1, 0, 57, "ProductName=OXA test\nCompanyName=Museum\nLegalCopyright=(c) OXA\n")
// Writing the macro name directly before TEST_STAMP would not call it, since the preprocessor
// looks for a "(" before it has expanded TEST_STAMP. Passing both through here expands the
// arguments first and then reads the result again, now as an ordinary call.
#define WITH_ARGUMENTS(macro, arguments) macro arguments
// Puts the stamp into this program. One test below builds a file from the same TEST_STAMP, so a
// new version number there must also be put into the expected texts.
WITH_ARGUMENTS(OXA_VERSION_STAMP, TEST_STAMP)

namespace {

// A file that cannot be opened reads as empty. A comparison with some content therefore also
// proves that the file exists, while a comparison with nothing would not.
QByteArray readAll(const QString& name) {
  QFile f(name);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// The ASSERT returns from this helper only, not from the test that called it. The failure is
// recorded, and the test goes on without the file.
void writeAll(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Gives the message of the raised Exception, or a marker no real message equals when nothing was
// raised. Exceptions of other types pass through and fail the test.
template <class F>
QString messageOf(F f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.message();
  }
  return QStringLiteral("<nothing raised>");
}

class BasicsFiles : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir.filePath(name); }
  // Each test gets a new folder, which is removed with all its files when the fixture is
  // destroyed.
  QTemporaryDir dir;
};

// ---- Memory-mapped file -----------------------------------------------------------------------------

TEST_F(BasicsFiles, ACreatedMappingOfTenBytesLeavesExactlyWhatWasWritten) {
  const QString name = path(QStringLiteral("ny.txt"));
  writeAll(name, QByteArray(100, 'x'));  // replaced
  {
    // The 100 old bytes must be gone, and the new file is exactly as long as the mapping. The last
    // argument asks for a view, without which Data() would be null.
    TL1MemoryMappedFile mmf(name, fmCreate, 10, true);
    ASSERT_NE(mmf.Data(), nullptr);
    EXPECT_EQ(mmf.FileSize(), 0) << "the size when opened (created empty)";
    EXPECT_EQ(mmf.MapSize(), 10);
    std::memcpy(mmf.Data(), "0123456789", 10);
  }
  // Read only after the block has closed the mapping, so this is what stays in the file. Comparing
  // the whole content also shows that nothing of the old file follows the ten bytes.
  EXPECT_EQ(readAll(name), QByteArray("0123456789"));
}

TEST_F(BasicsFiles, MappingAnExistingFileForReadingAndWriting) {
  const QString name = path(QStringLiteral("finst.txt"));
  writeAll(name, QByteArray("abcdef"));
  {
    // No size is given, so the mapping takes the file's own 6 bytes.
    TL1MemoryMappedFile mmf(name, fmOpenRead);
    EXPECT_EQ(mmf.FileSize(), 6);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(mmf.Data()), int(mmf.MapSize())), QByteArray("abcdef"));
  }
  {
    // Asking for 8 bytes of a 6-byte file makes it longer, while FileSize() keeps the 6 from the
    // opening. Byte 6 is never written and reads as zero, and byte 7 becomes "H".
    TL1MemoryMappedFile mmf(name, fmOpenReadWrite, 8);
    EXPECT_EQ(mmf.FileSize(), 6);
    mmf.Data()[0] = 'A';
    mmf.Data()[7] = 'H';
  }
  // The length is given because the expected text holds a zero byte, where a plain C string would
  // end.
  EXPECT_EQ(readAll(name), QByteArray("Abcdef\0H", 8)) << "a larger mapping extends a writable file";
  {
    TL1MemoryMappedFile noView(name, fmOpenWrite, 12, false);
    EXPECT_EQ(noView.Data(), nullptr);
  }
  EXPECT_EQ(readAll(name).size(), 12) << "the mapping alone extends the file";
}

TEST_F(BasicsFiles, EachFailedStepHasItsOwnMessage) {
  const QString missing = path(QStringLiteral("borte.txt"));
  EXPECT_EQ(messageOf([&] { TL1MemoryMappedFile(missing, fmOpenRead); }),
            QStringLiteral("Failed to open or create file ") + missing);
  EXPECT_EQ(messageOf([&] { TL1MemoryMappedFile(missing, fmOpenReadWrite); }),
            QStringLiteral("Failed to open or create file ") + missing);
  EXPECT_FALSE(QFile::exists(missing)) << "opening does not create";

  const QString small = path(QStringLiteral("lite.txt"));
  writeAll(small, QByteArray("abc"));
  // The file has 3 bytes and 100 are asked for. Opening succeeds, so the error comes from the
  // mapping step and carries that step's message.
  EXPECT_EQ(messageOf([&] { TL1MemoryMappedFile(small, fmOpenRead, 100); }),
            QStringLiteral("Failed to create file mapping"))
      << "a read-only file cannot grow";
  const QString empty = path(QStringLiteral("tom.txt"));
  writeAll(empty, QByteArray());
  // An empty file opened without a size leaves zero bytes to map, which the system does not
  // accept. This too fails in the mapping step and not in the opening.
  EXPECT_EQ(messageOf([&] { TL1MemoryMappedFile(empty, fmOpenRead); }),
            QStringLiteral("Failed to create file mapping"));
  // messageOf looks at the text only, so the exception's own type is checked here.
  EXPECT_THROW(TL1MemoryMappedFile(empty, fmOpenRead), EMMFError);
  EXPECT_EQ(readAll(small), QByteArray("abc"));
}

// ---- Version stamps -------------------------------------------------------------------------------

TEST_F(BasicsFiles, VersionStampReadFromAFile) {
  const QString name = path(QStringLiteral("pakke.so"));
  // The stamp lies behind 5000 other bytes and before 300 zeros, so it has to be found by
  // searching the content and must end where its own text ends.
  writeAll(name, QByteArray(5000, '\x7f') + QByteArray(WITH_ARGUMENTS(OXA_VERSION_STAMP_TEXT_, TEST_STAMP)) +
                     QByteArray(300, '\0'));
  const qint64 version = OXA_FileUtils::GetFileVersion64(name);
  // The version packs four parts of 16 bits each with the first one highest: 2 in bits 48 to 63, 1
  // in bits 32 to 47, 0 in bits 16 to 31 and 57 in the lowest.
  EXPECT_EQ(version, (qint64(2) << 48) | (qint64(1) << 32) | 57);
  EXPECT_EQ(OXA_FileUtils::FormatFileVersion(version), QStringLiteral("2.1.0.57"));

  // The list starts with an entry that must be gone afterwards, so the routine replaces the
  // content and does not add to it. The file name comes first in the result.
  QStringList strings{QStringLiteral("gamal")};
  OXA_FileUtils::GetFileVersionStrings(name, strings);
  EXPECT_EQ(strings,
            (QStringList{name, QStringLiteral("ProductName: OXA test"), QStringLiteral("LegalCopyright: (c) OXA"),
                         QStringLiteral("FileVersion: 2.1.0.57"), QStringLiteral("CompanyName: Museum")}))
      << "in the fixed key order, only the keys the stamp has";
}

// Shows that the stamp set by the macro above is really present in the linked program and is found
// by the same search as in any other file.
TEST_F(BasicsFiles, TheProgramsOwnStampIsReadable) {
  const QString self = QCoreApplication::applicationFilePath();
  EXPECT_EQ(OXA_FileUtils::FormatFileVersion(OXA_FileUtils::GetFileVersion64(self)), QStringLiteral("2.1.0.57"));
}

TEST_F(BasicsFiles, NoStampNoVersion) {
  const QString plain = path(QStringLiteral("plain.bin"));
  writeAll(plain, QByteArray("ingen versjon her"));
  const QString missing = path(QStringLiteral("borte.bin"));
  // A file without a stamp and a file that does not exist give the same answers, so a caller
  // cannot tell the two apart from these.
  for (const QString& name : {plain, missing}) {
    EXPECT_EQ(OXA_FileUtils::GetFileVersion64(name), -1);
    QStringList strings;
    OXA_FileUtils::GetFileVersionStrings(name, strings);
    EXPECT_EQ(strings, (QStringList{name, QStringLiteral("???")}));
  }
  EXPECT_EQ(OXA_FileUtils::FormatFileVersion(-1), QStringLiteral("0.0.65535.65535"));
  // The third part is at its largest, 65535, and must neither spill into its neighbours nor turn
  // negative: the parts read 3, 0, 65535 and 1.
  EXPECT_EQ(OXA_FileUtils::FormatFileVersion((qint64(3) << 48) | (qint64(65535) << 16) | 1),
            QStringLiteral("3.0.65535.1"));
}

// ---- Search path ----------------------------------------------------------------------------------

class BasicsSearchPath : public BasicsFiles {
 protected:
  void SetUp() override {
    savedPath = qgetenv("PATH");
    // The test folder goes first on the path, so its files win over others of the same name. The
    // old value is kept, since the environment belongs to the whole process and TearDown has to
    // put it back.
    qputenv("PATH", QFile::encodeName(dir.path()) + ':' + savedPath);
  }
  void TearDown() override { qputenv("PATH", savedPath); }
  QByteArray savedPath;
};

TEST_F(BasicsSearchPath, FindsTheBareNameOnThePath) {
  // A plain text file without execute permission, so the search cannot be limited to programs.
  writeAll(path(QStringLiteral("oxa-sok.txt")), "x");
  const QString expected = QFileInfo(path(QStringLiteral("oxa-sok.txt"))).absoluteFilePath();
  EXPECT_EQ(OXA_FileUtils::SearchFilePath(QStringLiteral("oxa-sok.txt")), expected);
  EXPECT_EQ(OXA_FileUtils::SearchFilePath(QStringLiteral("/ein/annan/stad/oxa-sok.txt")), expected)
      << "only the name part is searched";
  // The extension may be given with or without its dot, and both forms look for "oxa-sok.txt".
  EXPECT_EQ(OXA_FileUtils::SearchFilePath(QStringLiteral("oxa-sok"), QStringLiteral(".txt")), expected);
  EXPECT_EQ(OXA_FileUtils::SearchFilePath(QStringLiteral("oxa-sok"), QStringLiteral("txt")), expected);
  // The name already has an extension, so ".txt" is not added. No "oxa-sok.doc" is on the path,
  // and a name that is not found comes back as it was given.
  EXPECT_EQ(OXA_FileUtils::SearchFilePath(QStringLiteral("oxa-sok.doc"), QStringLiteral(".txt")),
            QStringLiteral("oxa-sok.doc"))
      << "a name with an extension keeps it";
  EXPECT_EQ(OXA_FileUtils::SearchFilePath(QStringLiteral("oxa-finst-ikkje.txt")),
            QStringLiteral("oxa-finst-ikkje.txt"));
  EXPECT_EQ(OXA_FileUtils::SearchFilePath(QString()), QString());
}

TEST_F(BasicsSearchPath, APathLongerThan260Raises) {
  // Each round adds 61 characters, a slash and a 60-character name, until the path passes 260.
  // Many short folders are needed because file systems limit the length of a single name as well.
  // A start of 20 characters would end at 264 after four rounds.
  QString deep = dir.path();
  while (deep.size() <= 260) deep += u'/' + QString(60, u'd');
  ASSERT_TRUE(QDir().mkpath(deep));
  writeAll(deep + QStringLiteral("/oxa-djup.txt"), "x");
  // The long folder is on the path and the file exists in it, so the search does find it. What
  // raises the error is the length of the result alone.
  qputenv("PATH", QFile::encodeName(deep) + ':' + savedPath);
  EXPECT_EQ(messageOf([] { OXA_FileUtils::SearchFilePath(QStringLiteral("oxa-djup.txt")); }),
            QStringLiteral("Returned path longer than MAX_PATH"));
}

// ---- Moves ----------------------------------------------------------------------------------------

TEST_F(BasicsFiles, MoveWithBackup) {
  const QString source = path(QStringLiteral("ny.exe"));
  const QString target = path(QStringLiteral("prog.exe"));
  const QString backup = target + QStringLiteral(".bak");

  EXPECT_FALSE(OXA_FileUtils::MoveFileWithBackup(source, target, true)) << "no source";

  writeAll(source, "v1");
  EXPECT_TRUE(OXA_FileUtils::MoveFileWithBackup(source, target, true));
  EXPECT_EQ(readAll(target), QByteArray("v1"));
  EXPECT_FALSE(QFile::exists(source));
  EXPECT_FALSE(QFile::exists(backup)) << "nothing to back up";

  // From here a target exists, so each move shifts the versions by one: "v1" becomes the backup as
  // "v2" moves in, and then "v2" replaces it as "v3" moves in.
  writeAll(source, "v2");
  EXPECT_TRUE(OXA_FileUtils::MoveFileWithBackup(source, target, true));
  EXPECT_EQ(readAll(target), QByteArray("v2"));
  EXPECT_EQ(readAll(backup), QByteArray("v1"));

  writeAll(source, "v3");
  EXPECT_TRUE(OXA_FileUtils::MoveFileWithBackup(source, target, true));
  EXPECT_EQ(readAll(target), QByteArray("v3"));
  EXPECT_EQ(readAll(backup), QByteArray("v2")) << "the old backup is replaced by the old target";

  // Without a backup, "v3" is lost for good and the backup file still holds the older "v2".
  writeAll(source, "v4");
  EXPECT_TRUE(OXA_FileUtils::MoveFileWithBackup(source, target, false));
  EXPECT_EQ(readAll(target), QByteArray("v4"));
  EXPECT_EQ(readAll(backup), QByteArray("v2")) << "without backup the target is just replaced";
}

TEST_F(BasicsFiles, MoveWithMessage) {
  const QString a = path(QStringLiteral("a.tif"));
  const QString b = path(QStringLiteral("b.tif"));
  writeAll(a, "A");
  MoveFileWithMessage(a, b, false);
  EXPECT_EQ(readAll(b), QByteArray("A"));
  EXPECT_FALSE(QFile::exists(a));

  writeAll(a, "A2");
  const QString prefix = QStringLiteral("Noe gikk galt under flytting av fil fra: ") + a + QStringLiteral(" til: ") +
                         b + QStringLiteral("\r\n\r\n");
  // The target exists and the last argument forbids replacing it. The message names both files and
  // then gives the system's reason after an empty line. Only its presence is checked, as its
  // wording depends on the system.
  const QString text = messageOf([&] { MoveFileWithMessage(a, b, false); });
  EXPECT_TRUE(text.startsWith(prefix)) << text.toStdString();
  EXPECT_GT(text.size(), prefix.size()) << "the system's reason follows";
  EXPECT_EQ(readAll(b), QByteArray("A")) << "not replaced without asking";

  MoveFileWithMessage(a, b, true);
  EXPECT_EQ(readAll(b), QByteArray("A2"));

  const QString gone = path(QStringLiteral("borte.tif"));
  EXPECT_TRUE(messageOf([&] { MoveFileWithMessage(gone, b, true); }).startsWith(QStringLiteral("Noe gikk galt")));
  EXPECT_EQ(readAll(b), QByteArray("A2")) << "a failed move leaves the target alone";
}

// A move to another file system copies beside the target and renames the copy onto it; a copy that
// fails (here the process may write no more than a few kilobytes to a file) leaves the source and
// the old target whole, and no part of the copy behind.
TEST_F(BasicsFiles, AMoveToAnotherFileSystemReplacesTheTargetOnlyWhenTheCopyIsWhole) {
  QTemporaryDir other(QStringLiteral("/dev/shm/oxa-move-XXXXXX"));
  struct stat here {
  }, there{};
  // The test needs two different devices, because within one file system a rename does the whole
  // move and nothing is copied. Where the folders share a device, or the second cannot be made,
  // the test is skipped.
  if (!other.isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &here) != 0 ||
      ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  const QString a = other.filePath(QStringLiteral("a.tif"));
  const QString b = path(QStringLiteral("b.tif"));
  // Finds copies left beside the target under a temporary name that begins with a dot. Such files
  // count as hidden on Unix, so the listing has to ask for them.
  const auto leftovers = [&] {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".b.tif."));
  };

  writeAll(b, "gammel");
  writeAll(a, "ny");
  MoveFileWithMessage(a, b, true);
  EXPECT_EQ(readAll(b), QByteArray("ny"));
  EXPECT_FALSE(QFile::exists(a));
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();

  writeAll(a, "nyere");
  EXPECT_TRUE(messageOf([&] { MoveFileWithMessage(a, b, false); }).startsWith(QStringLiteral("Noe gikk galt")));
  EXPECT_EQ(readAll(b), QByteArray("ny")) << "not replaced without asking";
  EXPECT_EQ(readAll(a), QByteArray("nyere"));

  // The source is 256 KB and the limit set below is 16 KB, so the copy breaks off after it has
  // begun. The file is written before the limit is set, which would otherwise stop this write too.
  const QByteArray big(256 * 1024, 'x');
  writeAll(a, big);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // Writing past the size limit sends this signal, which ends the process by default. When it is
  // ignored, the write fails with an ordinary error that the move can report.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered. An ordinary process may raise that again up to the hard limit,
  // so the old value can be put back right after the move.
  small.rlim_cur = 16 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const QString text = messageOf([&] { MoveFileWithMessage(a, b, true); });
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);
  const QString prefix = QStringLiteral("Noe gikk galt under flytting av fil fra: ") + a + QStringLiteral(" til: ") +
                         b + QStringLiteral("\r\n\r\n");
  EXPECT_TRUE(text.startsWith(prefix)) << text.toStdString();
  EXPECT_GT(text.size(), prefix.size()) << "the reason follows";
  EXPECT_EQ(readAll(b), QByteArray("ny")) << "the old target survives a failed move";
  EXPECT_EQ(readAll(a), big) << "and so does the source";
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// ---- Opening documents ------------------------------------------------------------------------------

class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
  QStringList folders;
 public Q_SLOTS:
  // Called by its name through QDesktopServices in place of starting a program. The current folder
  // is noted here because it is changed only while the document is being opened.
  void open(const QUrl& url) {
    urls << url;
    folders << QDir::currentPath();
  }
};

TEST_F(BasicsFiles, DocumentsOpenWithTheirProgram) {
  UrlCatcher catcher;
  // Both kinds of address used below go to the catcher, so the test starts no viewer or browser.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
  const QString doc = path(QStringLiteral("brev.pdf"));
  writeAll(doc, "%PDF");
  const QString before = QDir::currentPath();

  ShellOpenDocument(doc);
  ShellOpenDocument(QStringLiteral("https://example.org/samling"));
  ShellOpenDocumentInFolder(doc);

  // The handlers point to a local object and are registered for the whole process, so they are
  // removed before any check can leave the test early.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_EQ(catcher.urls.size(), 3);
  EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(doc));
  EXPECT_EQ(catcher.urls[1], QUrl(QStringLiteral("https://example.org/samling")));
  EXPECT_EQ(catcher.urls[2], QUrl::fromLocalFile(doc));
  // Both sides are resolved first, because the temporary folder may be reached through a symbolic
  // link while the current folder is given as the real path.
  EXPECT_EQ(QFileInfo(catcher.folders[2]).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath())
      << "the document's folder is the working folder";
  EXPECT_EQ(QDir::currentPath(), before) << "and the program's own comes back";
}

}  // namespace

#include "FilesTest.moc"
