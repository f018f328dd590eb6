// Module version control on the test database: storing signed versions, finding a newer one,
// fetching and checking it before it replaces anything, and the refusals.
#include "DbTestSupport.h"
#include "L1basis.h"
#include "OXA_DynamicModuleVersionControl.h"
#include "OXA_FileUtils.h"
#include "OXA_ModuleSignature.h"
#include "VersionControlTestSupport.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryFile>
#include <QtWidgets/QMessageBox>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Two folders play the two sides: m_program is the user's, with version 1, and m_stage the
// administrator's, with version 2 under the same file name. Versions are stored from the one and
// fetched into the other through the database, and files are compared byte for byte afterwards.
class VersionControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_program.isValid() && m_stage.isValid());
    // A unique name keeps the rows of one test apart from those of another. The database id is the
    // same name in upper case.
    m_name = uniqueName(QStringLiteral("oxaprobe")).toLower();
    m_session = newSession();
    copyExecutable(QStringLiteral(OXA_TEST_PROBE_V1), programFile());
    copyExecutable(QStringLiteral(OXA_TEST_PROBE_V2), m_stage.filePath(m_name));
    // Every dialog is closed by rejecting it, and the text of message boxes is kept, so a test can
    // count the errors that an upgrade has shown.
    SetDialogResponder([this](QDialog& d) {
      if (auto* box = qobject_cast<QMessageBox*>(&d)) m_messages << box->text();
      d.reject();
    });
  }
  // The responder refers to this fixture, so it is removed before the fixture goes.
  void TearDown() override {
    SetDialogResponder({});
    forgetProgram(m_name);
  }

  QString programFile() const { return m_program.filePath(m_name); }

  // Stores version 2 of the test program under the program's name, signed with the test key.
  void storeVersion2() {
    // The control lives only for this call; the version remains in the database. The file must be
    // the staged copy, since its version and content are what is stored.
    TOxaModuleVersionControl admin;
    admin.SetApplicationFile(m_stage.filePath(m_name));
    admin.SetSession(m_session.get());
    useTestKeys(admin);
    admin.RegisterApplication();
    // Registering leaves the transaction to the caller. Without the commit, changes made by other
    // sessions, such as adminExec, would not find the row.
    m_session->commit();
  }

  // A client whose program is the version-1 copy.
  std::unique_ptr<TOxaModuleVersionControl> client() {
    auto c = std::make_unique<TOxaModuleVersionControl>();
    c->SetApplicationFile(programFile());
    c->SetSession(m_session.get());
    // A client gets the public key alone: enough to check a signature, not to make one.
    c->SetPublicKey(readFile(keyFile(QStringLiteral("upgrade-public.pem"))));
    return c;
  }

  // Hidden files are included, so that a half-written download with a dot name is noticed. The
  // program's own name contains no ".oxa" and does not match.
  QStringList leftovers() const {
    return QDir(m_program.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".oxa"));
  }

  QTemporaryDir m_program;
  QTemporaryDir m_stage;
  QString m_name;
  std::unique_ptr<db::Session> m_session;
  QStringList m_messages;
};

TEST_F(VersionControlTest, AnOlderProgramIsUpgradedFromTheSignedStoredVersion) {
  storeVersion2();
  auto c = client();
  ASSERT_TRUE(c->CheckForNewVersion());
  // Asked again in the same run (as the version-control window asks), the program stays one module.
  ASSERT_TRUE(c->CheckForNewVersion());
  ASSERT_EQ(c->Modules().size(), 1u);
  // The pointer belongs to c and is valid while c keeps its list of modules.
  TOxaLoadableModule* m = c->Modules().front().get();
  EXPECT_EQ(OXA_FileUtils::FormatFileVersion(m->LocalVersion), QStringLiteral("1.0.0.0"));
  EXPECT_EQ(OXA_FileUtils::FormatFileVersion(m->DbVersion), QStringLiteral("2.0.0.0"));
  EXPECT_EQ(m->Kind, TOxaModuleKind::Application);
  // The size is that of the file itself, not of the compressed bytes in the database.
  EXPECT_EQ(m->Bytes, QFileInfo(m_stage.filePath(m_name)).size());

  c->UpgradeOutdated();
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
  EXPECT_EQ(readFile(programFile()), readFile(QStringLiteral(OXA_TEST_PROBE_V2)));
  EXPECT_EQ(readFile(programFile() + QStringLiteral(".bak")), readFile(QStringLiteral(OXA_TEST_PROBE_V1)));
  // The replaced file must still be executable, or the restart could not run it.
  EXPECT_TRUE(QFileInfo(programFile()).isExecutable());
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
  // The program's own file is the running code: the new one takes effect only after a restart.
  EXPECT_TRUE(c->RestartNeeded());
  EXPECT_FALSE(m->IsOutdated());

  // The next start finds nothing to do.
  auto again = client();
  EXPECT_FALSE(again->CheckForNewVersion());
}

// Each case stores a correctly signed version, spoils one thing in the database and then tries the
// upgrade. It must end with one message and the user's folder exactly as before.
TEST_F(VersionControlTest, AChangedOrBadlySignedStoredFileIsRefusedAndTheOldFileStays) {
  const QByteArray v2 = readFile(QStringLiteral(OXA_TEST_PROBE_V2));
  // The checksum is taken over the file as it is on disk, before compression, because that is what
  // the signature covers.
  OXA_ModuleSignature::Sha256 hash;
  hash.Add(v2.constData(), v2.size());
  const QByteArray sha = hash.Result();
  const QString table = QStringLiteral("oxa_metadata.app__app_versjonar");
  const QString where = QStringLiteral(" where app_id = '%1'").arg(m_name.toUpper());
  const QByteArray foreignSignature =
      OXA_ModuleSignature::Sign(readFile(keyFile(QStringLiteral("other-private.pem"))),
                                OXA_ModuleSignature::SignedText(QStringLiteral("app"), m_name.toUpper(), m_name,
                                                                (qint64(2) << 48), v2.size(), sha));
  // qCompress puts the length in four bytes in front of the zlib stream. They are cut off here,
  // since the stored column holds the bare stream.
  const QByteArray v1Compressed = qCompress(readFile(QStringLiteral(OXA_TEST_PROBE_V1)), 9).mid(4);
  // The statements have no condition of their own; the loop adds it, so they touch this test's
  // program alone. The third case has a sound stream with the right size and differs only from
  // what was signed. The case with upper(app_namn) changes the spelling of the name, which is part
  // of the signed text.
  const struct {
    const char* what;
    QString sql;
  } cases[] = {
      {"signed with another key", QStringLiteral("update %1 set signatur = '\\x%2'::bytea")
                                      .arg(table, QString::fromLatin1(foreignSignature.toHex()))},
      {"no signature", QStringLiteral("update %1 set signatur = null").arg(table)},
      {"another file under the signature", QStringLiteral("update %1 set binkode = '\\x%2'::bytea, bytes = %3")
                                               .arg(table, QString::fromLatin1(v1Compressed.toHex()))
                                               .arg(readFile(QStringLiteral(OXA_TEST_PROBE_V1)).size())},
      {"a file cut short",
       QStringLiteral("update %1 set binkode = substring(binkode from 1 for length(binkode) / 2)").arg(table)},
      {"the signed file under another spelling of its name",
       QStringLiteral("update oxa_metadata.app__applikasjon set app_namn = upper(app_namn)")},
      {"a stored size smaller than what the stream holds", QStringLiteral("update %1 set bytes = 1000").arg(table)},
      {"one byte changed", QStringLiteral("update %1 set binkode = set_byte(binkode, length(binkode) / 2, "
                                          "(get_byte(binkode, length(binkode) / 2) + 1) % 256)")
                               .arg(table)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The version is removed before it is stored anew, because storing the same version twice is
    // refused and the damage of the previous case must not carry over.
    forgetProgram(m_name);
    storeVersion2();
    adminExec(c.sql + where);
    m_messages.clear();
    auto vc = client();
    // The check still reports a newer version. It is the fetch in UpgradeOutdated that examines
    // the content, and it reports by a message box instead of throwing.
    ASSERT_TRUE(vc->CheckForNewVersion());
    vc->UpgradeOutdated();
    ASSERT_EQ(m_messages.size(), 1);
    // Which message comes depends on where the damage shows: a broken stream gives "er skadet", a
    // sound one that does not fit gives the signature text. Case is ignored because one of the
    // cases changes the name to upper case.
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("Signaturen til [%1] versjon 2.0.0.0").arg(m_name),
                                       Qt::CaseInsensitive) ||
                m_messages[0].contains(QStringLiteral("er skadet")))
        << m_messages[0].toStdString();
    EXPECT_EQ(readFile(programFile()), readFile(QStringLiteral(OXA_TEST_PROBE_V1)));
    EXPECT_FALSE(QFileInfo::exists(programFile() + QStringLiteral(".bak")));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    // The folder holds the program and nothing else: no copy, no backup and no temporary file.
    EXPECT_EQ(QDir(m_program.path()).entryList(QDir::Files | QDir::Hidden), QStringList{m_name});
    EXPECT_FALSE(vc->RestartNeeded());
  }
}

TEST_F(VersionControlTest, InflatingStopsAtTheStoredSize) {
  // A stream of 64 MB of zeros takes some 64 KB stored; with a stored size of a few bytes the
  // fetch must refuse it as soon as the size is passed, not after writing it all out.
  storeVersion2();
  // 67108864 zero bytes, compressed, again without the four length bytes that qCompress adds.
  const QByteArray bomb = qCompress(QByteArray(64 * 1024 * 1024, '\0'), 9).mid(4);
  // The stated size is 10 bytes, so the limit is passed almost at once.
  adminExec(QStringLiteral("update oxa_metadata.app__app_versjonar set binkode = '\\x%1'::bytea, bytes = 10 "
                           "where app_id = '%2'")
                .arg(QString::fromLatin1(bomb.toHex()), m_name.toUpper()));
  auto vc = client();
  ASSERT_TRUE(vc->CheckForNewVersion());
  vc->UpgradeOutdated();
  ASSERT_EQ(m_messages.size(), 1);
  // The message must be the one about the size. This tells the early stop from a refusal by the
  // signature after everything was written out.
  EXPECT_TRUE(m_messages[0].contains(QStringLiteral("større enn oppgitt"))) << m_messages[0].toStdString();
  EXPECT_EQ(readFile(programFile()), readFile(QStringLiteral(OXA_TEST_PROBE_V1)));
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// A name from the database becomes part of a file path, so one that could lead to another folder
// must stop the check itself, before anything is fetched.
TEST_F(VersionControlTest, NamesWithFolderPartsAreRefusedBeforeAnyFileIsWritten) {
  storeVersion2();
  const QString outside = m_stage.filePath(QStringLiteral("evil"));
  // The names cover the parent folder, a subfolder, an absolute path, the parent alone and a
  // backslash, which is an ordinary character in Linux file names but is refused all the same.
  const QString names[] = {QStringLiteral("../evil"), QStringLiteral("sub/evil"), outside, QStringLiteral(".."),
                           QStringLiteral("a\\b")};
  for (const QString& bad : names) {
    SCOPED_TRACE(bad.toStdString());
    adminExec(QStringLiteral("update oxa_metadata.app__applikasjon set app_namn = '%1' where app_id = '%2'")
                  .arg(bad, m_name.toUpper()));
    auto vc = client();
    try {
      vc->CheckForNewVersion();
      ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.message().startsWith(QStringLiteral("Ugyldig modulnavn"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_EQ(readFile(programFile()), readFile(QStringLiteral(OXA_TEST_PROBE_V1)));
  }
  auto vc = client();
  EXPECT_THROW(vc->FindOrAddModule(QStringLiteral("../") + m_name), Exception);
  // The refused name must not leave a half-made module in the list, where a later upgrade would
  // pick it up.
  EXPECT_TRUE(vc->Modules().empty());
}

// EAbort ends the operation without a message of its own. Once disabled, the same control answers
// false to the call that threw just before.
TEST_F(VersionControlTest, AModuleTheDatabaseDoesNotKnowEndsTheCheckSilently) {
  auto vc = client();
  EXPECT_THROW(vc->CheckForNewVersion(), EAbort);
  vc->Disable();
  EXPECT_FALSE(vc->CheckForNewVersion());
}

TEST_F(VersionControlTest, AMissingPackageIsFetchedIntoTheProgramsFolder) {
  // A package stored from the administrator's program folder.
  const QString package = uniqueName(QStringLiteral("libpakke")).toLower() + QStringLiteral(".so");
  const QString shipped = QStringLiteral(OXA_TEST_PROBE_BASE_PACKAGE);
  // Lies in the same folder as the staged program, as registration demands.
  copyExecutable(shipped, m_stage.filePath(package));
  {
    TOxaModuleVersionControl admin;
    admin.SetApplicationFile(m_stage.filePath(m_name));
    admin.SetSession(m_session.get());
    useTestKeys(admin);
    TOxaLoadableModule* m = admin.RegisterPackageFile(m_stage.filePath(package));
    // The id is the file name in upper case, with its ending.
    EXPECT_EQ(m->ID, package.toUpper());
    // Registering the same version again stores nothing new.
    admin.RegisterPackageFile(m_stage.filePath(package));
    // Storing a package leaves the commit to the caller, as storing the program does.
    m_session->commit();
  }
  auto vc = client();
  TOxaLoadableModule* m = vc->FindOrAddModule(package);
  // A module is looked up without regard to case, so the file name and the id lead to the same
  // object and the list keeps one entry.
  EXPECT_EQ(vc->FindOrAddModule(package), m) << "found, not added again";
  EXPECT_EQ(vc->FindOrAddModule(package.toUpper()), m);
  EXPECT_EQ(vc->Modules().size(), 1u);
  EXPECT_EQ(m->LocalPath, m_program.filePath(package));
  // A file that is not there counts as version 0, so any stored version is newer and the package
  // is fetched.
  EXPECT_EQ(m->LocalVersion, 0);
  EXPECT_TRUE(m->IsOutdated());
  vc->UpgradeOutdated();
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
  EXPECT_EQ(readFile(m_program.filePath(package)), readFile(shipped));
  // Only the fetched package is new here and the program file is untouched, so no restart is asked
  // for.
  EXPECT_FALSE(vc->RestartNeeded());
  adminExec(QStringLiteral("delete from oxa_metadata.app__pakke where pakke_id = '%1'").arg(package.toUpper()));
}

// Registers one package and expects two to be stored, each signed, with a row that connects the
// exact versions. A client then fetches both.
TEST_F(VersionControlTest, APackageIsStoredWithThePackagesItRequires) {
  // The package links the base package, which lies beside it in the administrator's program folder.
  const QString package = QFileInfo(QStringLiteral(OXA_TEST_PROBE_PACKAGE)).fileName();
  const QString base = QFileInfo(QStringLiteral(OXA_TEST_PROBE_BASE_PACKAGE)).fileName();
  const QString ids = QStringLiteral("'%1', '%2'").arg(package.toUpper(), base.toUpper());
  const auto forget = [&] {
    adminExec(QStringLiteral("delete from oxa_metadata.app__pakke where pakke_id in (%1)").arg(ids));
  };
  forget();
  // Makes sure that the package really links the base; otherwise the rest would test nothing.
  EXPECT_EQ(RequiredLibraries(QStringLiteral(OXA_TEST_PROBE_PACKAGE)).filter(base), QStringList{base});
  copyExecutable(QStringLiteral(OXA_TEST_PROBE_PACKAGE), m_stage.filePath(package));
  copyExecutable(QStringLiteral(OXA_TEST_PROBE_BASE_PACKAGE), m_stage.filePath(base));
  // Read from the staged files, so the expected rows below follow the versions of the packages as
  // they were built.
  const qint64 packageVersion = OXA_FileUtils::GetFileVersion64(m_stage.filePath(package));
  const qint64 baseVersion = OXA_FileUtils::GetFileVersion64(m_stage.filePath(base));
  ASSERT_GT(packageVersion, 0);
  ASSERT_GT(baseVersion, 0);
  {
    TOxaModuleVersionControl admin;
    admin.SetApplicationFile(m_stage.filePath(m_name));
    admin.SetSession(m_session.get());
    useTestKeys(admin);
    // Only the package is named. The base package follows because the package requires it.
    admin.RegisterPackageFile(m_stage.filePath(package));
    m_session->commit();
  }
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
  // One text for all rows, with the base package first by the ordering. The last word is true
  // where a signature is stored.
  EXPECT_EQ(adminValue(QStringLiteral("select string_agg(pakke_id || ' ' || versjon || ' ' || (signatur is not null), "
                                      "',' order by pakke_id) from oxa_metadata.app__pakke_versjonar "
                                      "where pakke_id in (%1)")
                           .arg(ids)),
            QStringLiteral("%1 %2 true,%3 %4 true")
                .arg(base.toUpper())
                .arg(baseVersion)
                .arg(package.toUpper())
                .arg(packageVersion));
  // The query looks for both packages on either side of the connection, so a superfluous or
  // reversed row would show up in the text.
  EXPECT_EQ(
      adminValue(QStringLiteral("select string_agg(pakke_id || ' ' || versjon || ' ' || basis_pakke_id || ' ' || "
                                "basis_versjon, ',') from oxa_metadata.app__pakke_versjonar_kopling "
                                "where pakke_id in (%1) or basis_pakke_id in (%1)")
                     .arg(ids)),
      QStringLiteral("%1 %2 %3 %4").arg(package.toUpper()).arg(packageVersion).arg(base.toUpper()).arg(baseVersion));

  // A client without either gets both.
  auto vc = client();
  vc->FindOrAddModule(package);
  vc->FindOrAddModule(base);
  vc->UpgradeOutdated();
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
  EXPECT_EQ(readFile(m_program.filePath(package)), readFile(QStringLiteral(OXA_TEST_PROBE_PACKAGE)));
  EXPECT_EQ(readFile(m_program.filePath(base)), readFile(QStringLiteral(OXA_TEST_PROBE_BASE_PACKAGE)));
  forget();
}

// The version stamp alone is not enough: the file must also load as a library before it is stored.
TEST_F(VersionControlTest, AStampedFileThatDoesNotLoadAsAPackageIsNotStored) {
  // A program, not a library: it carries a version stamp, but no package can be loaded from it.
  const QString file = uniqueName(QStringLiteral("OXAIkkjePakke")) + QStringLiteral(".so");
  copyExecutable(QStringLiteral(OXA_TEST_PROBE_V2), m_stage.filePath(file));
  TOxaModuleVersionControl admin;
  admin.SetApplicationFile(m_stage.filePath(m_name));
  admin.SetSession(m_session.get());
  useTestKeys(admin);
  try {
    admin.RegisterPackageFile(m_stage.filePath(file));
    ADD_FAILURE() << "not refused";
  } catch (const Exception& e) {
    // The whole message is compared, and nothing follows the blank at its end.
    EXPECT_EQ(e.message(), QStringLiteral("Kan ikkje laste modul "));
  }
  // The administration window undoes what the failed registration left in the transaction.
  m_session->rollback();
  EXPECT_EQ(adminValue(QStringLiteral("select count(*) from oxa_metadata.app__pakke where pakke_id = '%1'")
                           .arg(file.toUpper())),
            QStringLiteral("0"));
}

// The control's program lies in m_stage, so its folder is the permitted one. The file offered
// exists, but in m_program, and is refused for its place.
TEST_F(VersionControlTest, PackagesAreStoredOnlyFromTheProgramsFolder) {
  TOxaModuleVersionControl admin;
  admin.SetApplicationFile(m_stage.filePath(m_name));
  admin.SetSession(m_session.get());
  useTestKeys(admin);
  try {
    admin.RegisterPackageFile(programFile());
    ADD_FAILURE() << "not refused";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Pakker kan bare registreres fra programmets katalog")));
  }
}

// Storing is tried with a version that exists already and then with three wrong choices of key.
// After each wrong key a client must find nothing stored.
TEST_F(VersionControlTest, StoringRefusesTheSameVersionTwiceAndAKeyThatIsNotTheProgramsOwn) {
  storeVersion2();
  TOxaModuleVersionControl admin;
  admin.SetApplicationFile(m_stage.filePath(m_name));
  admin.SetSession(m_session.get());
  useTestKeys(admin);
  try {
    admin.RegisterApplication();
    ADD_FAILURE() << "stored twice";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Denne versjonen av %1 er allereie registrert").arg(m_name));
  }
  // Ends the transaction of the failed registration before the session is used again.
  m_session->rollback();

  // The stored version is removed, or the cases below could be refused as duplicates instead of
  // for their key.
  forgetProgram(m_name);
  // The beginnings differ, so each case must fail for its own reason: no file chosen, a readable
  // key that is not the right one, and a file that holds no private key.
  const struct {
    const char* what;
    QString keyFile;
    QString start;
  } refusals[] = {
      {"no key", QString(), QStringLiteral("Velg først filen med den private nøkkelen")},
      {"another key", keyFile(QStringLiteral("other-private.pem")), QStringLiteral("Nøkkelen i [")},
      {"not a key", keyFile(QStringLiteral("upgrade-public.pem")), QStringLiteral("Klarer ikke å lese den private")},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    admin.SetSigningKeyFile(r.keyFile);
    try {
      admin.RegisterApplication();
      ADD_FAILURE() << "stored";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.message().startsWith(r.start)) << e.message().toStdString();
    }
    m_session->rollback();
    auto vc = client();
    // A program that the database does not know ends the check with EAbort, which shows that the
    // refused registration left no row.
    EXPECT_THROW(vc->CheckForNewVersion(), EAbort);
  }
}

// The same ordinary user first reads a version, is then refused a change by the server, and at
// last no longer sees the version once it is kept for a role the user does not have.
TEST_F(VersionControlTest, OnlyAdministratorsMayStoreVersionsButEveryUserReadsThem) {
  storeVersion2();
  auto user = newSessionAs(QStringLiteral("registrator"), QStringLiteral("registrator"));
  // No public key is set: looking for a newer version does not need one.
  TOxaModuleVersionControl reader;
  reader.SetApplicationFile(programFile());
  reader.SetSession(user.get());
  EXPECT_TRUE(reader.CheckForNewVersion());
  db::Query write(user.get());
  write.setSql(QStringLiteral("update app__app_versjonar set signatur = null"));
  try {
    write.execute();
    ADD_FAILURE() << "a user changed a stored version";
  } catch (const db::DbError& e) {
    // 42501 is PostgreSQL's code for insufficient privilege, so the refusal comes from the
    // server's rights and not from a faulty statement.
    EXPECT_EQ(e.sqlState(), QStringLiteral("42501"));
  }
  // PostgreSQL refuses further statements in a transaction after an error. Without the rollback
  // the next check would fail for that reason.
  user->rollback();
  // A version kept for one role is offered to its holders only.
  adminExec(QStringLiteral("update oxa_metadata.app__app_versjonar set \"ktrl#les_rolle\" = 'OXA_ADMIN' "
                           "where app_id = '%1'")
                .arg(m_name.toUpper()));
  TOxaModuleVersionControl hidden;
  hidden.SetApplicationFile(programFile());
  hidden.SetSession(user.get());
  // A version the user may not read looks like a program the database does not know.
  EXPECT_THROW(hidden.CheckForNewVersion(), EAbort);
}

// No file is touched, so the program path need not exist.
TEST(VersionControlRoutines, PathMacrosStayInTheProgramsFolder) {
  TOxaModuleVersionControl vc;
  vc.SetApplicationFile(QStringLiteral("/opt/oxa/bin/oxa"));
  // A macro is known in any case, and only at the start of the text: in {sys}{sys} the first is
  // replaced by the folder and the second stays as text. {app} alone keeps the closing slash, and
  // {Win}/x does not get two.
  const struct {
    QString in, out;
  } cases[] = {
      {QStringLiteral("{app}"), QStringLiteral("/opt/oxa/bin/")},
      {QStringLiteral("{APP}pakker"), QStringLiteral("/opt/oxa/bin/pakker")},
      {QStringLiteral("{Win}/x"), QStringLiteral("/opt/oxa/bin/x")},
      {QStringLiteral("{sys}{sys}"), QStringLiteral("/opt/oxa/bin{sys}")},
      {QStringLiteral("plain"), QStringLiteral("plain")},
  };
  for (const auto& c : cases) EXPECT_EQ(vc.ExpandPathMacros(c.in), c.out) << c.in.toStdString();
}

// The logon must not appear on the new command line, and the other arguments must come out of it
// as they went in.
TEST(VersionControlRoutines, RestartParametersLeaveOutTheLogonAndSurviveBlanks) {
  // The first argument is the program itself and is dropped. The logon option goes with its value,
  // but in "-u -a 3" the next word is an option and is kept. Text with blanks is quoted, and a
  // quote inside it is written as three: x"y becomes "x"""y".
  const struct {
    QStringList args;
    QStringList kept;
    QString line;
  } cases[] = {
      {{"oxa", "-a", "12"}, {"-a", "12"}, QStringLiteral(" -a 12")},
      {{"oxa", "-u", "per/hemmeleg@db", "-a", "12"}, {"-a", "12"}, QStringLiteral(" -a 12")},
      {{"oxa", "/U", "per/hemmeleg@db"}, {}, QString()},
      {{"oxa", "-u", "-a", "3"}, {"-a", "3"}, QStringLiteral(" -a 3")},
      {{"oxa", "-p", "min pakke", "x\"y"},
       {"-p", "min pakke", "x\"y"},
       QStringLiteral(" -p \"min pakke\" \"x\"\"\"y\"")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParametersForRestart(c.args), c.kept) << c.args.join(u' ').toStdString();
    EXPECT_EQ(JoinRestartParameters(c.kept), c.line);
    // The check in the other direction: Qt splits the line again. The x in front stands for the
    // program name and is removed by mid(1).
    EXPECT_EQ(QProcess::splitCommand(QString(QStringLiteral("x") + c.line)).mid(1), c.kept);
  }
}

// Two dots are refused as a whole name but allowed inside one, as in x..y. The empty name and one
// with a line break are refused as well.
TEST(VersionControlRoutines, BareFileNames) {
  for (const char* good : {"oxa", "libfoto.so", "a b.so", "x..y"}) EXPECT_TRUE(IsBareFileName(QString::fromUtf8(good)));
  for (const char* bad : {"", ".", "..", "a/b", "/x", "a\\b", "a\nb"})
    EXPECT_FALSE(IsBareFileName(QString::fromUtf8(bad)));
}

// The logon comes as three fields through a pipe whose descriptor number is in the environment.
// Reading it uses it up: the variable is removed and the descriptor closed.
TEST(VersionControlRoutines, TheHandedOverLogonIsReadOnceFromItsPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The fields are separated by null bytes, so blanks and equals signs inside them are kept. The
  // last field has no null byte after it and ends with the data.
  const QByteArray data = QByteArray("per") + '\0' + "hemmeleg ord" + '\0' + "host=/x dbname=y";
  // The few bytes fit in the pipe's buffer, so writing does not wait for a reader. The write end
  // is closed next, which lets the reader see the end of the data.
  ASSERT_EQ(::write(fds[1], data.constData(), size_t(data.size())), data.size());
  ::close(fds[1]);
  qputenv("OXA_LOGON_FD", QByteArray::number(fds[0]));
  const TOxaRestartLogon logon = TakeHandedOverLogon();
  EXPECT_EQ(logon.User, QStringLiteral("per"));
  EXPECT_EQ(logon.Password, QStringLiteral("hemmeleg ord"));
  EXPECT_EQ(logon.Database, QStringLiteral("host=/x dbname=y"));
  EXPECT_FALSE(qEnvironmentVariableIsSet("OXA_LOGON_FD"));
  // fcntl gives -1 for a descriptor that is no longer open.
  EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1);  // closed
  // The variable is gone after the first call, so the second has nothing to read and gives an
  // empty logon.
  EXPECT_TRUE(TakeHandedOverLogon().IsEmpty());
  // A descriptor that is no pipe is not read.
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  // An open descriptor of an ordinary file: the number is valid, so it is the kind of descriptor
  // that decides.
  qputenv("OXA_LOGON_FD", QByteArray::number(file.handle()));
  EXPECT_TRUE(TakeHandedOverLogon().IsEmpty());
}

}  // namespace
