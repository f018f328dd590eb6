// The media server's road of a picture file into a media card, on the demo database, as a
// registrar with the collection roles; and the picture column read back into files.

#include "DbTestSupport.h"
#include "MediaTestSupport.h"
#include "MetaDataTestSupport.h"
#include "OXA_OracleOrdImage.h"
#include "OXA_PhotoUploading_Imp.h"
#include "db/Query.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <functional>

using namespace oxa;
using namespace oxa::test;

namespace {

// The content travels as hexadecimal text, since the query helper returns a string, and is turned
// back into raw bytes here. The table and column names go into the statement as they are, so they
// must be valid SQL names.
QByteArray storedPicture(const QString& table, const QString& keyColumn, qint64 key) {
  return QByteArray::fromHex(adminValue(QStringLiteral("select encode(getcontent(bilde), 'hex') from %1 where %2 = %3")
                                            .arg(table, keyColumn)
                                            .arg(key))
                                 .toLatin1());
}

// Builds a new column object on the demo's own services, so it reads through the same session that
// made the upload.
std::shared_ptr<IOxaOracleOrdImage> mediaFiles(MediaDemo& demo) {
  return CreateOracleOrdImage(demo.services, QStringLiteral("OXA_FELLES.MEDIA_FIL"), QStringLiteral("MEDIAFIL_ID"),
                              QStringLiteral("BILDE"));
}

}  // namespace

// Follows the whole road in the order it needs: ask for a destination path, send the bytes to it,
// register that path on a card, commit, and read the picture back.
TEST(MediaServer, JpegUploadedToANewCardReadsBackByteIdentical) {
  MediaDemo demo;
  const QString local = demo.jpegFile(QStringLiteral("nytt.jpg"), 300000, 7);
  TMediaServer server;
  server.SetDBServices(demo.services);
  const QString path = server.GET_DEST_PATH(1, 105).toString();
  UploadFileToServer(demo.services, local, path);
  // The file waits in the session for its registration, never on the server's disk.
  EXPECT_FALSE(serverFileExists(path)) << path.toStdString();

  QVariant cardID, fileID;
  // The title in the XML becomes the new card's tittel, which is checked below. The last two
  // arguments are filled in with the ids of the new card and the new media file.
  server.LOAD_IMAGE_TIL_NYTT_MEDIAKORT(path, 105,
                                       QStringLiteral("<MEDIAKORT><TITTEL>Nytt fotokort frå test</TITTEL></MEDIAKORT>"),
                                       QVariant(), QStringLiteral("<IMAGE type=\"Digital_Foto\"></IMAGE>"), local,
                                       cardID, fileID);
  // Registration leaves the transaction open, so the card and its picture become permanent only
  // here.
  demo.services->Commit();
  // Both ids are put into the queries below. An unset variant converts to 0, so a registration
  // that returned nothing stops the test here rather than in a confusing lookup.
  ASSERT_GT(cardID.toLongLong(), 0);
  ASSERT_GT(fileID.toLongLong(), 0);
  // The file's bytes now live in the database; nothing is left in the media folder.
  EXPECT_FALSE(serverFileExists(path));
  EXPECT_EQ(adminValue(
                QStringLiteral("select tittel from foto.fotokort where fotokort_id = %1").arg(cardID.toLongLong())),
            QStringLiteral("Nytt fotokort frå test"));

  const QString back = demo.dir.filePath(QStringLiteral("tilbake.jpg"));
  mediaFiles(demo)->SaveToFile(fileID.toLongLong(), back);
  EXPECT_EQ(fileBytes(back), fileBytes(local));
  // The type and width come from the stored picture's own attributes, so this shows that the
  // server has interpreted the content as well as kept its bytes.
  EXPECT_EQ(adminValue(QStringLiteral("select getmimetype(bilde) || ' ' || getwidth(bilde) from oxa_felles.media_fil "
                                      "where mediafil_id = %1")
                           .arg(fileID.toLongLong())),
            QStringLiteral("image/jpeg %1").arg(QImage(local).width()));
}

TEST(MediaServer, JpegUploadedToAnExistingCardReadsBackByteIdentical) {
  MediaDemo demo;
  // The upload below is committed and nothing here removes it again, so the number of files on
  // card 7 is not fixed. The test compares the increase, not a total.
  const QString before = adminValue(
      QStringLiteral("select count(*) from oxa_felles.media_fil where mediakort_tabell_id = 105 and mediakort_id = 7"));
  const QString local = demo.jpegFile(QStringLiteral("eksisterande.jpg"), 120000, 11);
  TMediaServer server;
  server.SetDBServices(demo.services);
  const QString path = server.GET_DEST_PATH(1, 105).toString();
  UploadFileToServer(demo.services, local, path);
  QVariant fileID;
  server.LOAD_IMAGE_TIL_MEDIAKORT(path, 105, 7, 10, QVariant(), local, fileID);
  demo.services->Commit();
  EXPECT_FALSE(serverFileExists(path));
  EXPECT_EQ(adminValue(
                QStringLiteral(
                    "select count(*) from oxa_felles.media_fil where mediakort_tabell_id = 105 and mediakort_id = 7"))
                .toInt(),
            before.toInt() + 1);
  const QString back = demo.dir.filePath(QStringLiteral("tilbake.jpg"));
  auto column = mediaFiles(demo);
  // Both readers of the column give the same bytes.
  column->SaveToFile(fileID.toLongLong(), back);
  EXPECT_EQ(fileBytes(back), fileBytes(local));
  // Switches the same column object to its other way of reading; the second save goes to the same
  // local file.
  column->SetUseBFile(false);
  column->SaveToFile(fileID.toLongLong(), back);
  EXPECT_EQ(fileBytes(back), fileBytes(local));
}

TEST(MediaServer, FailingRegistrationLeavesNoFileAndNoRow) {
  // A registration must raise an error. It also gets a marker, which it passes on as the original
  // file name and, where a card is created, as the title, so that anything left behind can be
  // searched for.
  struct Case {
    const char* what;
    std::function<void(TMediaServer&, const QString& path, const QString& marker)> registration;
  };
  // The first two cases fail on the card they point to. The last two carry a usable title, so a
  // card created before the failure would show up in the count of titles below.
  const std::vector<Case> cases = {
      {"a card that does not exist",
       [](TMediaServer& s, const QString& path, const QString& marker) {
         QVariant id;
         s.LOAD_IMAGE_TIL_MEDIAKORT(path, 105, 999999999, QVariant(), QVariant(), marker, id);
       }},
      {"a table that holds no media cards",
       [](TMediaServer& s, const QString& path, const QString& marker) {
         QVariant id;
         s.LOAD_IMAGE_TIL_MEDIAKORT(path, 101, 1001, QVariant(), QVariant(), marker, id);
       }},
      {"initial values naming no column",
       [](TMediaServer& s, const QString& path, const QString& marker) {
         QVariant card, id;
         s.LOAD_IMAGE_TIL_NYTT_MEDIAKORT(
             path, 105, QStringLiteral("<K><TITTEL>%1</TITTEL><FINST_IKKJE>x</FINST_IKKJE></K>").arg(marker),
             QVariant(), QVariant(), marker, card, id);
       }},
      {"a collection object that does not exist",
       [](TMediaServer& s, const QString& path, const QString& marker) {
         QVariant card, id;
         s.LOAD_IMAGE_TIL_SAMLINGSOBJEKT(path, 105, 204, 99999999,
                                         QStringLiteral("<K><TITTEL>%1</TITTEL></K>").arg(marker), QVariant(),
                                         QVariant(), QVariant(), marker, card, id);
       }},
  };
  MediaDemo demo;
  const QString local = demo.jpegFile(QStringLiteral("feil.jpg"), 20000, 3);
  TMediaServer server;
  server.SetDBServices(demo.services);
  // The cases run one after another in the same session, each with its own path and marker, so a
  // session damaged by one failure would also spoil the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString marker = uniqueName(QStringLiteral("feil"));
    const QString path = server.GET_DEST_PATH(1, 105).toString();
    UploadFileToServer(demo.services, local, path);
    EXPECT_FALSE(errorOf([&] { c.registration(server, path, marker); }).isEmpty());
    // PostgreSQL refuses further statements in a transaction that an error has aborted. The
    // rollback must come before the session is used again, and it also discards the upload made
    // for this case.
    demo.services->Rollback();
    EXPECT_FALSE(serverFileExists(path));
    EXPECT_EQ(adminValue(
                  QStringLiteral("select count(*) from oxa_felles.media_fil where orig_filnamn = '%1'").arg(marker)),
              u"0");
    EXPECT_EQ(adminValue(QStringLiteral("select count(*) from foto.fotokort where tittel = '%1'").arg(marker)), u"0");
    // The session goes on working.
    EXPECT_EQ(demo.services->SelectInteger(QStringLiteral("select 1"), 0), 1);
  }
}

TEST(MediaServer, RollbackAfterARegistrationLeavesNoFileAndNoRow) {
  MediaDemo demo;
  // An empty file is sent all the same, as an empty picture.
  const QString local = demo.dir.filePath(QStringLiteral("tom.jpg"));
  // Opening the temporary object for writing creates the file, and its destruction at the end of
  // the statement closes it with no bytes in it.
  QFile(local).open(QIODevice::WriteOnly);
  const QString marker = uniqueName(QStringLiteral("tom"));
  TMediaServer server;
  server.SetDBServices(demo.services);
  // Here the format is left null, where the other tests ask for format 1; a usable path must come
  // back all the same.
  const QString path = server.GET_DEST_PATH(QVariant(), 105).toString();
  UploadFileToServer(demo.services, local, path);
  QVariant id;
  server.LOAD_IMAGE_TIL_MEDIAKORT(path, 105, 8, QVariant(), QVariant(), marker, id);
  // A positive id shows that the registration did take place, so the zero count after the rollback
  // is the work of the rollback and not of a registration that never happened.
  EXPECT_GT(id.toLongLong(), 0);
  demo.services->Rollback();
  EXPECT_FALSE(serverFileExists(path));
  EXPECT_EQ(adminValue(
                QStringLiteral("select count(*) from oxa_felles.media_fil where orig_filnamn = '%1'").arg(marker)),
            u"0");
}

// The refusal must come from reading the local side. Both a missing file and a folder are tried,
// since a folder exists but cannot be read as a file.
TEST(MediaServer, AFileThatCannotBeReadIsRefusedBeforeAnythingIsWritten) {
  MediaDemo demo;
  struct Case {
    const char* what;
    QString local;
  };
  const std::vector<Case> cases = {
      {"a file that is not there", demo.dir.filePath(QStringLiteral("finst_ikkje.jpg"))},
      {"a folder", demo.dir.path()},
  };
  TMediaServer server;
  server.SetDBServices(demo.services);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = server.GET_DEST_PATH(1, 105).toString();
    const QString error = errorOf([&] { UploadFileToServer(demo.services, c.local, path); });
    // The message must contain the local path, so the user can see which file was at fault.
    EXPECT_TRUE(error.contains(c.local)) << error.toStdString();
    EXPECT_FALSE(serverFileExists(path));
    // No rollback comes before this query. It can succeed only if the refusal left the session's
    // transaction usable, unlike the failing registrations above, which are rolled back first.
    EXPECT_EQ(demo.services->SelectInteger(QStringLiteral("select 1"), 0), 1);
  }
}

TEST(MediaServer, FilesOutsideTheMediaFolderAreRefused) {
  MediaDemo demo;
  TMediaServer server;
  server.SetDBServices(demo.services);
  // A path handed out by the server serves as the pattern for the refused ones, and is itself
  // written to at the end to show that the same call accepts it.
  const QString valid = server.GET_DEST_PATH(1, 105).toString();
  const QString folder = QFileInfo(valid).path();
  const QString outside = QStringLiteral("/tmp/") + uniqueName(QStringLiteral("utanfor")) + QStringLiteral(".tmp");
  // The paths are a place outside the folder, a climb out of it with dot-dot, a name inside it
  // that the server did not hand out, the valid file name reached by a detour through dot-dot, and
  // an empty path. Being inside the folder is thus not enough: the detour is refused for how it is
  // written.
  const QStringList paths = {outside, folder + QStringLiteral("/../../../../utanfor.tmp"),
                             folder + QStringLiteral("/passwd"),
                             folder + QStringLiteral("/../105/") + QFileInfo(valid).fileName(), QString()};
  QBuffer bytes;
  // The data must be set before the buffer is opened, because QBuffer ignores setData while it is
  // open.
  bytes.setData("data");
  bytes.open(QIODevice::ReadOnly);
  // Nothing is rolled back between these refusals and the valid write further down, so a refusal
  // must leave the transaction able to go on.
  for (const QString& path : paths) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_FALSE(errorOf([&] { WriteStreamToServerFile(demo.services, &bytes, path); }).isEmpty());
  }
  EXPECT_FALSE(serverFileExists(outside));
  // A file of the media folder is never overwritten.
  WriteStreamToServerFile(demo.services, &bytes, valid);
  EXPECT_FALSE(errorOf([&] { WriteStreamToServerFile(demo.services, &bytes, valid); }).isEmpty());
  QVariant id;
  // The registration still finds the first upload after the refused second write. The rollback
  // then takes both the row and the upload away.
  server.LOAD_IMAGE_TIL_MEDIAKORT(valid, 105, 9, QVariant(), QVariant(), QVariant(), id);
  demo.services->Rollback();
  EXPECT_FALSE(serverFileExists(valid));
}

TEST(MediaServer, ARoutineGetsEachParameterByItsName) {
  MediaDemo demo;
  TMediaServer server;
  server.SetDBServices(demo.services);
  // The new file's place is in the folder of the format asked for, below the table asked for.
  const QString path = server.GET_DEST_PATH(1, 105).toString();
  // The expected folder is put together in the database from the format's mappe, the database's
  // name and the table id. With swapped parameters the path would be built from format 105 and
  // table 1 and would not start with it.
  const QString folder = adminValue(
      QStringLiteral("select mappe || '/' || current_database() || '/105/' from oxa_felles.media_format "
                     "where format_id = 1"));
  EXPECT_TRUE(path.startsWith(folder)) << path.toStdString() << " not in " << folder.toStdString();
  // A routine without an answer runs: removing a media group that is not there is no error.
  EXPECT_NO_THROW(server.REMOVE_MEDIAGRUPPE(-1));
  demo.services->Rollback();
}

TEST(MediaServer, MediaGroupsAreLinkedToObjectsAndFoundByFileName) {
  MediaDemo demo;
  TMediaServer server;
  server.SetDBServices(demo.services);
  // Looks up the media group unit of card 3, as its id is not known beforehand. The fallback 0
  // means no row, and the assertion stops the test before 0 is used as a unit.
  const int unit = demo.services->SelectInteger(
      QStringLiteral(
          "select mediagruppe_enhet_id from oxa_felles.mediagruppe_enhet where mediakort_tabell_id = 105 and mediakort_id = 3"),
      0);
  ASSERT_GT(unit, 0);
  server.ADD_MEDIAGRUPPE_TIL_EOBJEKT(204, 2, unit, 20);
  // The order of the arguments differs: adding takes the object's table and row before the unit,
  // while this call and the removal below take the unit first. All are plain numbers, so a swap
  // would compile and simply address the wrong rows.
  server.SET_DEF_MEDIAGRUPPE_EOBJEKT(unit, 204, 2);
  EXPECT_EQ(demo.services->SelectString(QStringLiteral("select er_default from oxa_felles.mediagruppe_eksterntobjekt "
                                                       "where tabell_id = 204 and rad_id = 2")),
            u"1");
  QVariant count;
  // The search goes by the file name alone: the Windows folders in front are ignored, and so is
  // the difference between upper and lower case. The number of hits comes back through the last
  // argument.
  EXPECT_EQ(server.FINN_EOBJEKT_MED_FILNAVN(105, QStringLiteral("D:\\andre\\FOTOKORT_3.JPG"), count).toInt(), 3);
  EXPECT_EQ(count.toInt(), 1);
  // No match gives 0 rather than an error.
  EXPECT_EQ(server.FINN_EOBJEKT_MED_FILNAVN(105, QStringLiteral("finst_ikkje.jpg"), count).toInt(), 0);
  server.FJERN_MEDIAGRUPPE_FRA_EOBJEKT(unit, 204, 2);
  // The fallback is -1 so that a query without an answer cannot pass for the expected count of 0.
  EXPECT_EQ(demo.services->SelectInteger(QStringLiteral("select count(*) from oxa_felles.mediagruppe_eksterntobjekt "
                                                        "where tabell_id = 204 and rad_id = 2"),
                                         -1),
            0);
  // The link was added and removed in a transaction that was never committed, so the demo data
  // stays as it was.
  demo.services->Rollback();
}

// ---- The media folders ---------------------------------------------------------------------------------

namespace {

// Python run by the server on its own machine, as its administrator would work there.
void onServer(const QString& python) { adminExec(QStringLiteral("do language plpython3u $py$\n%1\n$py$").arg(python)); }

// A media format of the test's own, stored with the folder as written; the error when it is refused.
QString storeFormat(int id, const QString& folder) {
  // An earlier row with the same id is removed first, outside the error capture. After a refused
  // insert there is therefore no row at all, which the refused cases below rely on.
  adminExec(QStringLiteral("delete from oxa_felles.media_format where format_id = %1").arg(id));
  return errorOf([&] {
    // The first arg fills both places of %1: id 905 gives format_id 905 and the name test_905, the
    // name that the message about a missing folder quotes.
    adminExec(
        QStringLiteral("insert into oxa_felles.media_format (format_id, navn, mappe) values (%1, 'test_%1', '%2')")
            .arg(id)
            .arg(folder));
  });
}

// Gives an empty text when the format has no row, which is how the test sees that a refused folder
// was not stored.
QString storedFolder(int id) {
  return adminValue(QStringLiteral("select mappe from oxa_felles.media_format where format_id = %1").arg(id));
}

// The client's two steps of an upload into a card, in the format's folder: the error, if any.
QString uploadInto(MediaDemo& demo, int formatID, const QString& local) {
  TMediaServer server;
  server.SetDBServices(demo.services);
  const QString error = errorOf([&] {
    const QString path = server.GET_DEST_PATH(formatID, 105).toString();
    UploadFileToServer(demo.services, local, path);
    QVariant fileID;
    server.LOAD_IMAGE_TIL_MEDIAKORT(path, 105, 7, QVariant(), QVariant(), local, fileID);
    // A registration that returns no id without raising an error is turned into one here, so an
    // empty result from this function means that a media file really was made.
    if (fileID.toLongLong() <= 0) throw Exception(QStringLiteral("ingen mediefil"));
  });
  // Runs after success and failure alike. It undoes the registration and makes the session usable
  // for the next upload after an error.
  demo.services->Rollback();
  return error;
}

}  // namespace

// A media folder however a site writes it (through a symbolic link, with doubled or trailing
// slashes, "." and "..") is kept as its canonical path, and uploads go into it; one that cannot be
// is refused, saying why; one whose path became a link after it was stored refuses uploads, naming
// the folder, until it is stored again.
TEST(MediaServer, MediaFoldersAreKeptCanonicalAndARefusedOneSaysWhy) {
  MediaDemo demo;
  const QString local = demo.jpegFile(QStringLiteral("mappe.jpg"), 20000, 5);
  const QString orig = storedFolder(1);
  // The parent folder is found below by cutting a fixed number of characters from the end, which
  // is right only if the path ends this way.
  ASSERT_TRUE(orig.endsWith(QStringLiteral("/oxa_media/orig"))) << orig.toStdString();
  const QString media = orig.chopped(int(QStringLiteral("/orig").size()));
  const QString link = media + u'/' + uniqueName(QStringLiteral("lenke"));
  const QString moved = media + u'/' + uniqueName(QStringLiteral("flytta"));
  const QString later = media + u'/' + uniqueName(QStringLiteral("seinare_lenke"));
  // Creates a link that leads to the folder of format 1, and a real folder that becomes a link
  // later in the test. These are changes on the server's disk, which no database rollback undoes,
  // hence the removal at the end.
  onServer(QStringLiteral("import os\nos.symlink('%1', '%2')\nos.makedirs('%3')").arg(orig, link, later));
  // Sets aside ten ids for each test number. Number 3 gives 930, of which the test uses 930 to
  // 935: five for the accepted folders and one for the rest.
  const int first = 900 + testNumber() * 10;

  struct Stored {
    const char* what;
    QString written;
    QString canonical;
  };
  QString doubled = orig;
  // Turns a path such as /a/oxa_media/orig into /a//oxa_media//orig, which names the same folder.
  doubled.replace(QStringLiteral("/oxa_media/"), QStringLiteral("//oxa_media//"));
  const std::vector<Stored> taken = {
      {"a symbolic link", link, orig},
      {"doubled slashes", doubled, orig},
      {"a trailing slash", orig + u'/', orig},
      {"dot and dot-dot", media + QStringLiteral("/./orig/../orig"), orig},
      {"a link in a path with a trailing slash", link + QStringLiteral("//"), orig},
  };
  // Grows by one for each accepted folder and ends on an unused id. The refused cases and the
  // folder that is moved share that last one.
  int id = first;
  for (const Stored& c : taken) {
    SCOPED_TRACE(c.what);
    // The error text is compared with an empty string, so a failure prints what the server said.
    ASSERT_EQ(storeFormat(id, c.written), QString());
    EXPECT_EQ(storedFolder(id), c.canonical);
    EXPECT_EQ(uploadInto(demo, id, local), QString());
    ++id;
  }

  struct Refused {
    const char* what;
    QString written;
    QString error;
  };
  // This list must be built after the loop above, since one expected message contains the id's
  // final value. Both a doubled slash and /tmp/.. lead to the root, so the check has to work on
  // the resolved path and not on the text.
  const std::vector<Refused> refused = {
      {"a relative folder", QStringLiteral("media/orig"),
       QStringLiteral("Mediemappa «media/orig» er ingen absolutt sti på tjeneren")},
      {"no folder", QString(), QStringLiteral("Mediemappa til formatet test_%1 mangler").arg(id)},
      {"the root", QStringLiteral("//"), QStringLiteral("Mediemappa kan ikke være rotmappa på tjeneren")},
      {"the root through dot-dot", QStringLiteral("/tmp/.."),
       QStringLiteral("Mediemappa kan ikke være rotmappa på tjeneren")},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.what);
    const QString error = storeFormat(id, c.written);
    EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
    EXPECT_EQ(storedFolder(id), QString());
  }

  // Stored as it was then, and made a link to another place since: uploads into it are refused,
  // and the message names the folder, until it is stored again.
  ASSERT_EQ(storeFormat(id, later), QString());
  // The stored text stays the same while the disk changes under it: the folder gets a new name,
  // and a link to it takes over the old path.
  onServer(QStringLiteral("import os\nos.rename('%1', '%2')\nos.symlink('%2', '%1')").arg(later, moved));
  const QString error = uploadInto(demo, id, local);
  EXPECT_TRUE(error.contains(
      QStringLiteral("Mediemappa %1 er ikke lenger sin egen kanoniske sti (den fører til %2)").arg(later, moved)))
      << error.toStdString();
  EXPECT_TRUE(error.contains(QStringLiteral("Mappa må lagres på nytt."))) << error.toStdString();
  // Setting the column to its own value is enough to have the path resolved again. The row then
  // holds the folder's new place, and uploads work once more.
  adminExec(QStringLiteral("update oxa_felles.media_format set mappe = mappe where format_id = %1").arg(id));
  EXPECT_EQ(storedFolder(id), moved);
  EXPECT_EQ(uploadInto(demo, id, local), QString());

  adminExec(QStringLiteral("delete from oxa_felles.media_format where format_id between %1 and %2").arg(first).arg(id));
  // By now the original later path is a link, so it is unlinked like the first one. The real
  // folder is removed with everything below it, because uploads may have had subfolders made
  // there.
  onServer(QStringLiteral("import os, shutil\nos.unlink('%1')\nos.unlink('%2')\nshutil.rmtree('%3')")
               .arg(link, later, moved));
  // The uploads were rolled back in uploadInto, so no media file may carry this local path as its
  // original name.
  EXPECT_EQ(adminValue(
                QStringLiteral("select count(*) from oxa_felles.media_fil where orig_filnamn = '%1'").arg(local)),
            u"0");
}

// ---- The picture column ------------------------------------------------------------------------------

TEST(ImageColumn, SavesAStoredPictureToAFile) {
  MediaDemo demo;
  auto things = CreateOracleOrdImage(demo.services, QStringLiteral("EKS.TING"), QStringLiteral("TING_ID"),
                                     QStringLiteral("BILDE"));
  const QString file = demo.dir.filePath(QStringLiteral("ting.png"));
  things->SaveToFile(1, file);
  const QByteArray stored = storedPicture(QStringLiteral("eks.ting"), QStringLiteral("ting_id"), 1);
  // Without this check, an empty stored picture and an empty saved file would compare equal and
  // prove nothing.
  ASSERT_FALSE(stored.isEmpty());
  EXPECT_EQ(fileBytes(file), stored);
  EXPECT_FALSE(QImage(file).isNull());
  // The content as a stream gives the same bytes while its holder is kept.
  std::shared_ptr<IOxaOracleQueryHolder> holder;
  // The holder is declared before the stream, so it is destroyed after it and lasts for as long as
  // the stream is read.
  auto stream = things->GetLOBLocator(1, holder, false);
  EXPECT_EQ(stream->readAll(), stored);
  demo.services->Rollback();
}

TEST(ImageColumn, SavingAMissingRowSaysSoAndWritesNoFile) {
  MediaDemo demo;
  auto things = CreateOracleOrdImage(demo.services, QStringLiteral("EKS.TING"), QStringLiteral("TING_ID"),
                                     QStringLiteral("BILDE"));
  const QString file = demo.dir.filePath(QStringLiteral("ingen.png"));
  const QString error = errorOf([&] { things->SaveToFile(99999999, file); });
  // The message must name both the target file and the key, and the two checks pin its beginning
  // and its end.
  EXPECT_TRUE(error.startsWith(QStringLiteral("Klarte ikke lagre bildet til fil fordi bildet=NULL.\r\nFil: ") + file))
      << error.toStdString();
  EXPECT_TRUE(error.endsWith(QStringLiteral("(ID=99999999)"))) << error.toStdString();
  // A missing picture has to be noticed before the target is created, or an empty file would be
  // left behind.
  EXPECT_FALSE(QFileInfo::exists(file));
  demo.services->Rollback();
}

TEST(ImageColumn, KeysThatNameNoRowAreRefused) {
  MediaDemo demo;
  auto things = CreateOracleOrdImage(demo.services, QStringLiteral("EKS.TING"), QStringLiteral("TING_ID"),
                                     QStringLiteral("BILDE"));
  const QString file = demo.dir.filePath(QStringLiteral("x.png"));
  // Covers a negative number, an invalid variant, an empty text and a null of integer type. They
  // are refused as missing ids, a different error from the one for a key that is merely not found.
  for (const QVariant& key : {QVariant(-1), QVariant(), QVariant(QString()), QVariant(QMetaType(QMetaType::Int))}) {
    SCOPED_TRACE(key.toString().toStdString());
    EXPECT_TRUE(errorOf([&] { things->SaveToFile(key, file); }).contains(QStringLiteral("Manglende ID")));
  }
  // 0 and a text with a quote are keys; they name no row here.
  EXPECT_TRUE(errorOf([&] { things->SaveToFile(0, file); }).contains(QStringLiteral("bildet=NULL")));
  // This column object uses a text key. If the quote in A'B were put unescaped into the statement,
  // the result would be a syntax error instead of the message about a missing picture.
  auto codes = CreateOracleOrdImage(demo.services, QStringLiteral("EKS.TING"), QStringLiteral("KODE"),
                                    QStringLiteral("BILDE"));
  EXPECT_TRUE(errorOf([&] { codes->SaveToFile(QStringLiteral("A'B"), file); }).contains(QStringLiteral("bildet=NULL")));
  demo.services->Rollback();
}

TEST(ImageColumn, UploadsReplaceTheContentAndProcessOnTheServer) {
  MediaDemo demo;
  auto things = CreateOracleOrdImage(demo.services, QStringLiteral("EKS.TING"), QStringLiteral("TING_ID"),
                                     QStringLiteral("BILDE"));
  const QString big = demo.jpegFile(QStringLiteral("stor.jpg"), 200000, 5);
  const QString small = demo.jpegFile(QStringLiteral("liten.jpg"), 5000, 6);
  // The order matters: the long picture goes first, so that a write which did not shorten the
  // content would leave its tail after the short one.
  things->UploadFile(2, big);
  things->UploadFile(2, small);
  const QString back = demo.dir.filePath(QStringLiteral("tilbake.jpg"));
  things->SaveToFile(2, back);
  // Nothing of the longer picture is left behind.
  EXPECT_EQ(fileBytes(back), fileBytes(small));
  // The width must follow the new content too, not stay as it was for the picture that was
  // replaced.
  EXPECT_EQ(demo.services->SelectInteger(QStringLiteral("select getwidth(bilde) from eks.ting where ting_id = 2"), 0),
            QImage(small).width());

  // Works on the stored picture in place: the JPEG sent above becomes a PNG, and its recorded type
  // and size change with it.
  things->Process(2, QStringLiteral("fileFormat=PNGF maxScale=16 16"));
  EXPECT_EQ(demo.services->SelectString(QStringLiteral("select getmimetype(bilde) || ' ' || getwidth(bilde) || 'x' || "
                                                       "getheight(bilde) from eks.ting where ting_id = 2")),
            u"image/png 16x16");
  // The query after this runs without a rollback and still sees the PNG, so an unknown command
  // must fail without losing the uncommitted work before it.
  EXPECT_TRUE(
      errorOf([&] { things->Process(2, QStringLiteral("tull=1")); }).contains(QStringLiteral("Ukjend kommando")));
  // The failed command changed nothing.
  EXPECT_EQ(demo.services->SelectString(QStringLiteral("select getmimetype(bilde) from eks.ting where ting_id = 2")),
            u"image/png");
  demo.services->Rollback();
}

namespace {

// Every file below the media folders of the test database, with its size: what the server keeps
// on its disk.
QString mediaStore() {
  // Lists two levels below each format's folder for this database, as entries like 105/name:size
  // joined by commas. Missing folders are passed over, and a file that vanishes during the listing
  // gives a null that string_agg skips. The fixed order and the empty text for no files let two
  // results be compared directly.
  return adminValue(QStringLiteral(
      "select coalesce(string_agg(t || '/' || f || ':' || (pg_stat_file(p.d || '/' || t || '/' || f, true)).size, "
      "',' order by t, f), '') "
      "from oxa_felles.media_format m, lateral (select m.mappe || '/' || current_database() d) p, "
      "lateral pg_ls_dir(p.d, true, false) t, lateral pg_ls_dir(p.d || '/' || t, true, false) f"));
}

}  // namespace

TEST(MediaServer, AnUploadThatIsNeverRegisteredLeavesTheMediaFoldersAsTheyWere) {
  // The flag tells whether the demo's session is gone afterwards, in which case it must not be
  // used for further calls.
  struct Case {
    const char* what;
    bool sessionEnds;
    // Ends the upload's life between the write and the registration; answers when it did.
    std::function<bool(MediaDemo&)> end;
  };
  const std::vector<Case> cases = {
      {"the server session is ended from another connection", true,
       [](MediaDemo& demo) { return terminateBackend(demo.session->sessionId()); }},
      {"the transaction is rolled back", false,
       [](MediaDemo& demo) {
         demo.services->Rollback();
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, because the first one ends its server session.
    MediaDemo demo;
    const QString local = demo.jpegFile(QStringLiteral("foreldrelaus.jpg"), 2000000, 17);
    const qint64 size = fileBytes(local).size();
    TMediaServer server;
    server.SetDBServices(demo.services);
    // Taken before the path is asked for, so anything that GET_DEST_PATH itself might create in
    // the folders would also show as a difference.
    const QString before = mediaStore();
    const QString path = server.GET_DEST_PATH(1, 105).toString();
    UploadFileToServer(demo.services, local, path);
    // The server holds the bytes for the session (a registration under a savepoint takes them
    // whole, and its undoing gives them back), while its disk's folders are as they were.
    EXPECT_EQ(mediaStore(), before);
    // The upload has opened a transaction that is still running, and its end is what must discard
    // the waiting bytes.
    EXPECT_TRUE(demo.session->inTransaction());
    demo.services->Savepoint(QStringLiteral("proeve"));
    QVariant proeve;
    server.LOAD_IMAGE_TIL_MEDIAKORT(path, 105, 7, QVariant(), QVariant(), local, proeve);
    // Asked in the same session, which sees its own uncommitted row. The length must equal the
    // local file's size, so a picture cut short on the way would be noticed.
    EXPECT_EQ(demo.services->SelectInteger(
                  QStringLiteral("select length((bilde).content) from oxa_felles.media_fil where mediafil_id = %1")
                      .arg(proeve.toLongLong()),
                  -1),
              size);
    demo.services->RollbackToSavepoint(QStringLiteral("proeve"));
    EXPECT_EQ(mediaStore(), before);

    ASSERT_TRUE(c.end(demo));
    EXPECT_EQ(mediaStore(), before);
    EXPECT_FALSE(serverFileExists(path));
    // Further calls are possible only where the session survived. The registration uses the same
    // path as before, so its failure shows that the upload itself is gone.
    if (!c.sessionEnds) {
      // The upload went with its transaction: a registration finds nothing, and says so.
      QVariant id;
      const QString error = errorOf(
          [&] { server.LOAD_IMAGE_TIL_MEDIAKORT(path, 105, 7, QVariant(), QVariant(), local, id); });
      EXPECT_TRUE(error.contains(QStringLiteral("Fila finst ikkje på tenaren"))) << error.toStdString();
      demo.services->Rollback();
    }
    // Holds for both endings: the trial registration was undone at the savepoint, and the later
    // attempt was refused, so no row may carry this local path.
    EXPECT_EQ(adminValue(
                  QStringLiteral("select count(*) from oxa_felles.media_fil where orig_filnamn = '%1'").arg(local)),
              u"0");
  }
}
