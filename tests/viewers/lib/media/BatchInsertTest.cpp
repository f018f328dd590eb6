// The run of a batch picture insertion on the demo database, as a registrar: files checked,
// uploaded and filed on new cards, on existing cards, on one chosen card or on collection objects,
// each committed alone, with the failures reported and left in the list; and the run as a job off
// the GUI thread on a session of its own, stopped between files and continued.

#include "DbTestSupport.h"
#include "Exception.h"
#include "MediaTestSupport.h"
#include "OXA_DOABasis.h"
#include "OXA_PhotoUploading_Imp.h"
#include "U_BildeInnleggingKjoring_Imp.h"
#include "db/Session.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <functional>

// Texts in failures as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace oxa;
using namespace oxa::test;

namespace {

// The run's messages, trace and error report break their lines with CRLF, and the tests compare
// whole strings, so a bare newline in an expected text would fail them.
const QString kCrLf = QStringLiteral("\r\n");
// Stored as given in prosess_string of each uploaded file and shown in the trace, so the line
// break inside it has to survive both unchanged.
const QString kProsess = QStringLiteral("<IMAGE type=\"Digital_Foto\" rec_process=\"1\" er_digital_master=\"1\" "
                                        "subpath=\"orig\" hardware=\"Filmskanner\" default=\"1\">\r\n</IMAGE>");

// The user as the run meets them: answers the question as told, reads every message.
struct Bruker : IBildeInnleggingSvar {
  // One answer serves every question until a test changes it. With the default, a test that
  // forgets to check questions would not notice that it had been asked something.
  Svar answer = Svar::Ja;
  QStringList questions, messages, trace;
  QList<QPair<int, int>> progress;
  // Returns at once, so a run under test never waits for a person. The recorded text lets a test
  // check both how often it was asked and the wording.
  Svar SporJaNeiAvbryt(const QString& q) override {
    questions << q;
    return answer;
  }
  void VisMelding(const QString& text) override { messages << text; }
  // Takes one pair for each report from the run. Files that fail count as done too: four files
  // with two failures still end at 4 of 4.
  void Fremdrift(int done, int total) override { progress << qMakePair(done, total); }
  void Spor(const QString& text) override { trace << text; }
};

// A TIFF of the given number of one-pixel grey pages, written byte by byte.
void writeTiff(const QString& path, int pages) {
  QFile f(path);
  // An ASSERT returns from this helper only, which is why it must be void. The calling test runs
  // on with the failure recorded.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  QDataStream out(&f);
  // Must agree with the "II" mark written next, which declares little-endian numbers. QDataStream
  // is big-endian by default, and a reader would then find wrong offsets and tags.
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("II", 2);
  // The magic number 42 and the offset of the first directory. The header is 2 + 2 + 4 = 8 bytes,
  // so that directory starts right after it.
  out << quint16(42) << quint32(8);
  // Entry count, nine entries of 12 bytes and the link to the next directory: 2 + 108 + 4 = 114
  // bytes. Adding or removing an entry below means changing the 9 here and the count written in
  // the loop.
  constexpr quint32 ifdSize = 2 + 9 * 12 + 4;
  for (int p = 0; p < pages; ++p) {
    // Each page takes 114 + 2 = 116 bytes, so the directories lie at 8, 124, 240 and so on. The
    // offsets are computed, not read back from the stream, so they hold only while the writes
    // below match this size.
    const quint32 ifd = 8 + quint32(p) * (ifdSize + 2);
    const quint32 pixel = ifd + ifdSize;
    // A link of 0 ends the chain. With two pages, the first links to 124 and the second to 0,
    // which is how a reader arrives at the page count.
    const quint32 next = p + 1 < pages ? ifd + ifdSize + 2 : 0;
    out << quint16(9);
    // Field type 3 is a 16-bit value. It fills the first half of the four-byte value field, and
    // the zero after it pads the entry to 12 bytes.
    auto shortEntry = [&](quint16 tag, quint16 value) {
      out << tag << quint16(3) << quint32(1) << value << quint16(0);
    };
    // Field type 4 is a 32-bit value and fills the value field by itself, so no padding follows.
    auto longEntry = [&](quint16 tag, quint32 value) { out << tag << quint16(4) << quint32(1) << value; };
    // TIFF wants the entries of a directory in ascending tag order, so a new one has to go in at
    // its place and not at the end.
    shortEntry(256, 1);     // width
    shortEntry(257, 1);     // height
    shortEntry(258, 8);     // bits per sample
    shortEntry(259, 1);     // no compression
    shortEntry(262, 1);     // black is zero
    longEntry(273, pixel);  // strip offset
    shortEntry(277, 1);     // samples per pixel
    shortEntry(278, 1);     // rows per strip
    longEntry(279, 1);      // strip bytes
    out << next;
    // The grey pixel and a pad byte. The pad keeps the next directory on an even offset, as TIFF
    // requires, and is the 2 added to ifdSize above.
    out << quint8(0x80) << quint8(0);
  }
}

// How many files in the server's media folder of the photo cards hold exactly these bytes: a file
// no registration took, left behind.
int serverCopiesOf(const QString& localPath) {
  const QByteArray md5 = QCryptographicHash::hash(fileBytes(localPath), QCryptographicHash::Md5).toHex();
  // The database server lists and hashes its own folder, so the test needs no access to that disk.
  // The true arguments make a missing folder give no rows and a file that vanishes after the
  // listing give null, so neither counts nor raises an error.
  return adminValue(
             QStringLiteral(
                 "select count(*) from oxa_felles.media_format m, "
                 "lateral (select m.mappe || '/' || current_database() || '/105' d) p, "
                 "lateral pg_ls_dir(p.d, true, false) f "
                 "where m.format_id = 1 and md5(pg_read_binary_file(p.d || '/' || f, 0, 100000000, true)) = '%1'")
                 .arg(QString::fromLatin1(md5)))
      .toInt();
}

// Joins the demo database with a run and a recording user. MediaDemo is built before the members,
// so services exists by the time run is constructed with it.
struct BatchDemo : MediaDemo {
  BatchDemo() : run(services) { services->SetCurrentSchema(QStringLiteral("FOTO")); }
  // A JPEG of its own name, which no other test's card carries.
  QString picture(const QString& stem, quint32 seed = 1) {
    // The name is unique because cards are looked up by file name; the seed varies the content, so
    // two pictures in one test can differ in their bytes as well.
    return jpegFile(uniqueName(stem) + QStringLiteral(".jpg"), 3000, seed);
  }
  // Gives one id for each stored picture with this path, not one for each card: two pictures on
  // card 41 give "41,41", on two cards "41,57". Empty means that nothing was committed under that
  // name.
  static QString cardsOf(const QString& path) {
    return adminValue(
        QStringLiteral("select string_agg(mediakort_id::text, ',' order by mediakort_id) "
                       "from oxa_felles.media_fil where mediakort_tabell_id = 105 and orig_filnamn = '%1'")
            .arg(path));
  }
  static int count(const QString& sql) { return adminValue(sql).toInt(); }
  // Sets the card table and nothing else. Without a current card, a collection object or initial
  // values, each file gets a new card unless its name is matched to an existing one.
  TBildeInnleggingMaal fotokort() {
    TBildeInnleggingMaal m;
    m.mediakortTabellId = 105;
    return m;
  }
  TBildeInnleggingKjoring run;
  Bruker svar;
};

}  // namespace

// Runs the file check by itself, without a database. Each case pairs a path with the exact message
// expected, and an empty message means the file must be accepted.
TEST(BatchInsertValidation, TheContentDecidesAndTiffsHaveOnePage) {
  QTemporaryDir dir;
  const QString jpegAsTif = dir.filePath(QStringLiteral("feil-namn.tif"));
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  // The explicit format overrides the suffix, so this is a JPEG with a .tif name. It must pass,
  // while the text file with a .jpg name must not.
  ASSERT_TRUE(image.save(jpegAsTif, "JPEG"));
  const QString text = dir.filePath(QStringLiteral("notat.jpg"));
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Dette er ikkje eit bilete.\n");
  }
  const QString onePage = dir.filePath(QStringLiteral("ei.tif"));
  writeTiff(onePage, 1);
  const QString twoPages = dir.filePath(QStringLiteral("to.tif"));
  // Two pages are enough to be refused. The message carries the number found, so the case below
  // also proves that the pages are counted.
  writeTiff(twoPages, 2);
  const QString missing = dir.filePath(QStringLiteral("borte.jpg"));

  struct Case {
    QString path;
    QString error;
  };
  const Case cases[] = {
      {jpegAsTif, {}},
      {onePage, {}},
      {text, QStringLiteral("Ukjent/ikke støttet bildeformat på filen: ") + text},
      {twoPages, QStringLiteral("Bildet inneholder multiple (2) tif-sider. Dette støttes ikke av systemet.")},
      {missing, QStringLiteral("Finner ikke filen: ") + missing},
      {dir.path(), QStringLiteral("Finner ikke filen: ") + dir.path()},
  };
  for (const Case& c : cases) {
    QString error;
    try {
      ValiderBildefil(c.path);
    } catch (const EEnkeltBildeProblem& e) {
      error = e.message();
    }
    EXPECT_EQ(error, c.error) << c.path.toStdString();
  }
}

// The plain case without errors: all files uploaded, none left, and the same facts told through
// the result, the user's messages and the rows in the database.
TEST(BatchInsert, EachFileBecomesANewCardWithTheProcessString) {
  BatchDemo demo;
  const QStringList files = {demo.picture(QStringLiteral("a")), demo.picture(QStringLiteral("b"), 2),
                             demo.picture(QStringLiteral("c"), 3)};
  const auto result = demo.run.LeggInnBilder(files, kProsess, demo.fotokort(), false, demo.svar);
  EXPECT_EQ(result.lastetOpp, files);
  EXPECT_TRUE(result.gjenstaar.isEmpty());
  EXPECT_EQ(result.antallNyeKort, 3);
  EXPECT_EQ(result.antallEksisterendeKort, 0);
  EXPECT_TRUE(result.lukk());
  EXPECT_TRUE(demo.svar.questions.isEmpty());
  // Both counts come in a single message, and the zero for existing cards is still shown.
  EXPECT_EQ(demo.svar.messages,
            QStringList{QStringLiteral("Antall nye kort opprettet: 3") + kCrLf +
                        QStringLiteral("Antall bilder lastet inn på allerede eksisterende kort: 0")});
  EXPECT_EQ(demo.svar.progress, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(demo.svar.trace, QStringList{QStringLiteral("XML-skript: ") + kCrLf + kProsess});
  // Committed, each on a card of its own, with the process string and the relation of the table.
  for (const QString& path : files) {
    const QString card = BatchDemo::cardsOf(path);
    ASSERT_FALSE(card.isEmpty()) << path.toStdString();
    // A comma would mean the picture had been stored twice.
    EXPECT_FALSE(card.contains(QLatin1Char(',')));
    EXPECT_EQ(adminValue(QStringLiteral("select prosess_string || '|' || relasjon_id from oxa_felles.media_fil "
                                        "where orig_filnamn = '%1'")
                             .arg(path)),
              kProsess + QStringLiteral("|10"));
  }
  EXPECT_FALSE(demo.session->inTransaction());
}

// The good files stand first and last with both bad ones between them, so the run has to get past
// two failures in a row to reach the last.
TEST(BatchInsert, WithContinueOnErrorTheBadFilesAreReportedAndTheOthersUploaded) {
  BatchDemo demo;
  const QString tiff = demo.dir.filePath(uniqueName(QStringLiteral("sider")) + QStringLiteral(".tif"));
  writeTiff(tiff, 3);
  const QString missing = demo.dir.filePath(QStringLiteral("borte.jpg"));
  const QString good1 = demo.picture(QStringLiteral("god")), good2 = demo.picture(QStringLiteral("god"), 5);
  const auto result = demo.run.LeggInnBilder({good1, tiff, missing, good2}, kProsess, demo.fotokort(), true, demo.svar);
  EXPECT_EQ(result.lastetOpp, (QStringList{good1, good2}));
  // What is left keeps the order of the input, so the list can be handed to a new run as it is.
  EXPECT_EQ(result.gjenstaar, (QStringList{tiff, missing}));
  EXPECT_EQ(result.antallFeil, 2);
  EXPECT_FALSE(result.lukk());
  // Each failure adds three lines: the file, the exception's type and text, and the note that the
  // file is skipped. The report is compared whole, so the closing CRLF of each block counts too.
  EXPECT_EQ(result.feilmeldinger,
            QStringLiteral("Problem med å laste opp filen: ") + tiff + kCrLf +
                QStringLiteral(
                    "EEnkeltBildeProblem: Bildet inneholder multiple (3) tif-sider. Dette støttes ikke av systemet.") +
                kCrLf + QStringLiteral("Denne filen hoppes over.") + kCrLf +
                QStringLiteral("Problem med å laste opp filen: ") + missing + kCrLf +
                QStringLiteral("EEnkeltBildeProblem: Finner ikke filen: ") + missing + kCrLf +
                QStringLiteral("Denne filen hoppes over.") + kCrLf);
  // No message box per file; the summary and the pointer to the error tab at the end.
  ASSERT_EQ(demo.svar.messages.size(), 2);
  EXPECT_EQ(demo.svar.messages.at(1),
            QStringLiteral("Problemer med å laste opp 2 bilde(r).") + kCrLf + kCrLf +
                QStringLiteral("Trykk på fliken 'Feilmeldinger' for å se hvilke som ikke gikk."));
  EXPECT_EQ(demo.svar.progress.last(), qMakePair(4, 4));
  EXPECT_FALSE(BatchDemo::cardsOf(good2).isEmpty());
  EXPECT_TRUE(BatchDemo::cardsOf(tiff).isEmpty());
}

// The bad file stands in the middle, to show that the file before it stays committed and the one
// after it is never tried.
TEST(BatchInsert, WithoutContinueOnErrorTheFirstFailureIsShownAndStopsTheRun) {
  BatchDemo demo;
  const QString good = demo.picture(QStringLiteral("forst"));
  const QString bad = demo.dir.filePath(QStringLiteral("notat.jpg"));
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("tekst");
  }
  const QString after = demo.picture(QStringLiteral("etter"));
  const auto result = demo.run.LeggInnBilder({good, bad, after}, kProsess, demo.fotokort(), false, demo.svar);
  EXPECT_EQ(result.lastetOpp, QStringList{good});
  // Holds the failed file and the untried one, while the last message counts 1 problem: only
  // failures are counted there, not everything that is left.
  EXPECT_EQ(result.gjenstaar, (QStringList{bad, after}));
  ASSERT_GE(demo.svar.messages.size(), 1);
  EXPECT_TRUE(demo.svar.messages.first().startsWith(QStringLiteral("Problem med å laste opp filen: ") + bad));
  EXPECT_TRUE(demo.svar.messages.last().startsWith(QStringLiteral("Problemer med å laste opp 1 bilde(r).")));
  EXPECT_FALSE(BatchDemo::cardsOf(good).isEmpty());
  EXPECT_TRUE(BatchDemo::cardsOf(after).isEmpty());
}

TEST(BatchInsert, ADatabaseErrorRollsBackThatFileOnly) {
  BatchDemo demo;
  auto maal = demo.fotokort();
  // Names a column that the card table lacks. The picture itself is good, so the error comes from
  // the database and not from the file check.
  maal.initMediakort = QStringLiteral("<K><FINST_IKKJE>x</FINST_IKKJE></K>");
  const QString file = demo.picture(QStringLiteral("initfeil"));
  const auto result = demo.run.LeggInnBilder({file}, kProsess, maal, true, demo.svar);
  EXPECT_EQ(result.antallFeil, 1);
  EXPECT_EQ(result.antallNyeKort, 0);
  EXPECT_TRUE(result.feilmeldinger.contains(QStringLiteral("FINST_IKKJE"), Qt::CaseInsensitive))
      << result.feilmeldinger.toStdString();
  EXPECT_TRUE(result.feilmeldinger.contains(QStringLiteral("DbError: "))) << result.feilmeldinger.toStdString();
  EXPECT_TRUE(BatchDemo::cardsOf(file).isEmpty());
  // The session goes on working.
  EXPECT_EQ(demo.services->SelectInteger(QStringLiteral("select 1"), 0), 1);
}

TEST(BatchInsert, FilesOnCardsAlreadyAreMatchedByNameWhenTheUserSaysYes) {
  for (const auto answer :
       {IBildeInnleggingSvar::Svar::Ja, IBildeInnleggingSvar::Svar::Nei, IBildeInnleggingSvar::Svar::Avbryt}) {
    BatchDemo demo;
    const QString known = demo.picture(QStringLiteral("kjend"));
    // A separate user for the preparing run, so that its messages and progress do not mix with
    // what demo.svar records in the run under test.
    Bruker first;
    demo.run.LeggInnBilder({known}, kProsess, demo.fotokort(), false, first);
    const QString card = BatchDemo::cardsOf(known);
    ASSERT_FALSE(card.isEmpty());
    const QString fresh = demo.picture(QStringLiteral("ny"));

    demo.svar.answer = answer;
    // The known file stands last, yet cancelling leaves the fresh one without a card. The question
    // must therefore come before the first upload.
    const auto result = demo.run.LeggInnBilder({fresh, known}, kProsess, demo.fotokort(), false, demo.svar);
    ASSERT_EQ(demo.svar.questions.size(), 1);
    EXPECT_EQ(demo.svar.questions.first(),
              QStringLiteral("Filen: ") + known +
                  QStringLiteral(" (og muligens andre) er tilknyttet eksisterende kort.") + kCrLf + kCrLf +
                  QStringLiteral("Ønsker du å forsøke å laste inn bilder på eksisterende kort der det er "
                                 "overenstemmelse med filnavnet (istedet for utelukkende å opprette nye kort)?"));
    if (answer == IBildeInnleggingSvar::Svar::Avbryt) {
      // Nothing uploaded, nothing said, the list as it was.
      EXPECT_TRUE(result.avbrutt);
      EXPECT_FALSE(result.lukk());
      EXPECT_EQ(result.gjenstaar, (QStringList{fresh, known}));
      EXPECT_TRUE(demo.svar.messages.isEmpty());
      EXPECT_TRUE(BatchDemo::cardsOf(fresh).isEmpty());
      EXPECT_EQ(BatchDemo::cardsOf(known), card);
      continue;
    }
    EXPECT_FALSE(BatchDemo::cardsOf(fresh).isEmpty());
    if (answer == IBildeInnleggingSvar::Svar::Ja) {
      EXPECT_EQ(BatchDemo::cardsOf(known), card + QLatin1Char(',') + card);  // a second picture on its card
      EXPECT_EQ(result.antallNyeKort, 1);
      EXPECT_EQ(result.antallEksisterendeKort, 1);
    } else {
      // A no gives the known file a new card as well: two entries with different ids, such as
      // "41,57", where a yes would give "41,41".
      EXPECT_EQ(BatchDemo::cardsOf(known).split(QLatin1Char(',')).size(), 2);
      EXPECT_FALSE(BatchDemo::cardsOf(known).startsWith(card + QLatin1Char(',') + card));
      EXPECT_EQ(result.antallNyeKort, 2);
    }
  }
}

// The first run only creates a card to aim at. The second names it as the current one, and both
// pictures must end up there, counted as on an existing card.
TEST(BatchInsert, WithACurrentCardEveryPictureGoesToItAndNoCountsAreShown) {
  BatchDemo demo;
  const QString first = demo.picture(QStringLiteral("kort"));
  Bruker setup;
  demo.run.LeggInnBilder({first}, kProsess, demo.fotokort(), false, setup);
  const QString card = BatchDemo::cardsOf(first);
  ASSERT_FALSE(card.isEmpty());

  auto maal = demo.fotokort();
  maal.gjeldendeObjektId = card;
  const QStringList more = {demo.picture(QStringLiteral("meir")), demo.picture(QStringLiteral("meir"), 4)};
  const auto result = demo.run.LeggInnBilder(more, kProsess, maal, false, demo.svar);
  EXPECT_EQ(result.antallEksisterendeKort, 2);
  // With a current card, the summary of new and existing cards is left out, so a run without
  // errors says nothing.
  EXPECT_TRUE(demo.svar.messages.isEmpty());
  for (const QString& path : more) EXPECT_EQ(BatchDemo::cardsOf(path), card);
}

TEST(BatchInsert, PicturesOfCollectionObjectsMakeTheObjectsAndLinkThemInTheRelation) {
  BatchDemo demo;
  const QString title = uniqueName(QStringLiteral("verk"));
  TBildeInnleggingMaal maal;
  maal.mediakortTabellId = 105;
  maal.samlingsobjektTabellId = 204;
  // Deliberately not the 10 stored when no relation is set, so the check below shows that the
  // chosen relation is used.
  maal.relasjon = 7;
  maal.initSamlingsobjekt = QStringLiteral("<VERK><TITTEL>%1</TITTEL></VERK>").arg(title);
  const QStringList files = {demo.picture(QStringLiteral("verk1")), demo.picture(QStringLiteral("verk2"), 9)};
  const auto result = demo.run.LeggInnBilder(files, kProsess, maal, false, demo.svar);
  EXPECT_EQ(result.antallNyeKort, 2);
  EXPECT_EQ(BatchDemo::count(QStringLiteral("select count(*) from kunst.verk where tittel = '%1'").arg(title)), 2);
  // Follows each picture from its file row to its card's unit in a media group, on to the object
  // of table 204 linked there, and then to the work. "7 true" means the chosen relation and the
  // right title.
  for (const QString& path : files) {
    EXPECT_EQ(
        adminValue(
            QStringLiteral(
                "select o.relasjon_id || ' ' || (v.tittel = '%2') from oxa_felles.media_fil f "
                "join oxa_felles.mediagruppe_enhet e on e.mediakort_tabell_id = f.mediakort_tabell_id and e.mediakort_id = f.mediakort_id "
                "join oxa_felles.mediagruppe_eksterntobjekt o on o.mediagruppe_enhet_id = e.mediagruppe_enhet_id and o.tabell_id = 204 "
                "join kunst.verk v on v.verk_id = o.rad_id where f.orig_filnamn = '%1'")
                .arg(path, title)),
        QStringLiteral("7 true"));
  }
}

TEST(BatchInsert, AnObjectMadeForAFileThatFailedLaterIsNeitherKeptNorCounted) {
  BatchDemo demo;
  const QString title = uniqueName(QStringLiteral("halvt"));
  TBildeInnleggingMaal maal;
  maal.mediakortTabellId = 105;
  maal.samlingsobjektTabellId = 204;
  maal.relasjon = 7;
  maal.initSamlingsobjekt = QStringLiteral("<VERK><TITTEL>%1</TITTEL></VERK>").arg(title);
  // The object's own values are good and only the card's are wrong, so a work that had been made
  // must disappear together with the failed file.
  maal.initMediakort = QStringLiteral("<K><FINST_IKKJE>x</FINST_IKKJE></K>");
  const auto result = demo.run.LeggInnBilder({demo.picture(QStringLiteral("halvt"))}, kProsess, maal, true, demo.svar);
  EXPECT_EQ(result.antallFeil, 1);
  EXPECT_EQ(result.antallNyeKort, 0);
  EXPECT_EQ(BatchDemo::count(QStringLiteral("select count(*) from kunst.verk where tittel = '%1'").arg(title)), 0);
  ASSERT_FALSE(demo.svar.messages.isEmpty());
  EXPECT_TRUE(demo.svar.messages.first().startsWith(QStringLiteral("Antall nye kort opprettet: 0")));
}

// Shows that the run leaves the session's transaction alone when there is nothing to do, though it
// still shows its summary with two zeros.
TEST(BatchInsert, AnEmptyListUploadsAndCommitsNothing) {
  BatchDemo demo;
  // A change the window's session holds stays pending: the run commits only when it has files.
  const QString marker = uniqueName(QStringLiteral("ventar"));
  demo.services->ExecuteSQL(QStringLiteral("insert into felles__person (navn) values ('%1')").arg(marker));
  const auto result = demo.run.LeggInnBilder({}, kProsess, demo.fotokort(), false, demo.svar);
  EXPECT_TRUE(result.lukk());
  EXPECT_EQ(demo.svar.messages,
            QStringList{QStringLiteral("Antall nye kort opprettet: 0") + kCrLf +
                        QStringLiteral("Antall bilder lastet inn på allerede eksisterende kort: 0")});
  EXPECT_TRUE(demo.svar.progress.isEmpty());
  // The count is read outside this session and sees only committed rows, so 0 means the insert is
  // still pending.
  EXPECT_EQ(BatchDemo::count(QStringLiteral("select count(*) from oxa_felles.person where navn = '%1'").arg(marker)),
            0);
  EXPECT_TRUE(demo.session->inTransaction());
  // Drops the pending person, so the marker never reaches the database.
  demo.services->Rollback();
}

// The file is never written to disk: the lookup goes by name alone.
TEST(BatchInsert, TheMatchCheckTakesOnlyCardsAboveZero) {
  BatchDemo demo;
  // The package answers 0 for a name on no card: that is no card to load onto.
  EXPECT_TRUE(
      demo.run.FinnKortMedFilnavn(105, demo.dir.filePath(uniqueName(QStringLiteral("ingen")) + ".jpg")).isEmpty());
}

TEST(BatchInsertWithoutFiles, CardsAreMadeForPicturesStillToComeAllCommittedTogether) {
  BatchDemo demo;
  const QString title = uniqueName(QStringLiteral("utanfil"));
  auto maal = demo.fotokort();
  maal.initMediakort = QStringLiteral("<K><TITTEL>%1</TITTEL></K>").arg(title);
  // Without names, the number decides: three cards, all with the same title, which is how they are
  // found again below.
  const auto byCount = demo.run.OpprettKortUtenBildefiler({}, 3, kProsess, maal, demo.svar);
  EXPECT_EQ(byCount.antallNyeKort, 3);
  EXPECT_FALSE(demo.session->inTransaction());
  EXPECT_EQ(BatchDemo::count(QStringLiteral("select count(*) from foto.fotokort where tittel = '%1'").arg(title)), 3);

  // One card a name; none of these names is on a card, so nothing is asked.
  const QStringList names = {demo.dir.filePath(uniqueName(QStringLiteral("kjem")) + ".tif"),
                             demo.dir.filePath(uniqueName(QStringLiteral("kjem")) + ".tif")};
  // When names are given they decide and the number is ignored: two names and a 7 give two cards.
  // With the three from before, the title is then found five times.
  const auto byName = demo.run.OpprettKortUtenBildefiler(names, 7, kProsess, maal, demo.svar);
  EXPECT_EQ(byName.antallNyeKort, 2);
  EXPECT_TRUE(byName.gjenstaar.isEmpty());
  EXPECT_TRUE(demo.svar.questions.isEmpty());
  EXPECT_EQ(BatchDemo::count(QStringLiteral("select count(*) from foto.fotokort where tittel = '%1'").arg(title)), 5);
}

TEST(BatchInsertWithoutFiles, ANameOnACardAlreadyIsAskedAboutAndNoEndsIt) {
  BatchDemo demo;
  const QString known = demo.picture(QStringLiteral("fins"));
  Bruker first;
  demo.run.LeggInnBilder({known}, kProsess, demo.fotokort(), false, first);
  ASSERT_FALSE(BatchDemo::cardsOf(known).isEmpty());
  const QString title = uniqueName(QStringLiteral("spurt"));
  auto maal = demo.fotokort();
  maal.initMediakort = QStringLiteral("<K><TITTEL>%1</TITTEL></K>").arg(title);
  // Here no and cancel mean the same: no cards are made and the result says cancelled. In a run
  // with files, a no carries on with new cards.
  for (const auto answer : {IBildeInnleggingSvar::Svar::Nei, IBildeInnleggingSvar::Svar::Avbryt}) {
    // The same user serves both passes, so the list is emptied to keep the count of one question
    // valid in the second.
    demo.svar.questions.clear();
    demo.svar.answer = answer;
    const auto result = demo.run.OpprettKortUtenBildefiler({known}, 1, kProsess, maal, demo.svar);
    ASSERT_EQ(demo.svar.questions.size(), 1);
    EXPECT_EQ(demo.svar.questions.first(),
              QStringLiteral("Filen: ") + known + QStringLiteral(" (og muligens andre) er muligens lagt inn fra før.") +
                  kCrLf + kCrLf +
                  QStringLiteral("Er du sikker på at du ønsker å opprette nye kort basert på disse filnavnene?"));
    EXPECT_TRUE(result.avbrutt);
    EXPECT_EQ(BatchDemo::count(QStringLiteral("select count(*) from foto.fotokort where tittel = '%1'").arg(title)), 0);
  }
  demo.svar.answer = IBildeInnleggingSvar::Svar::Ja;
  // A yes makes the card although the name is already in use; the name match only leads to the
  // question and does not prevent the card.
  EXPECT_EQ(demo.run.OpprettKortUtenBildefiler({known}, 1, kProsess, maal, demo.svar).antallNyeKort, 1);
}

TEST(BatchInsertWithoutFiles, AFailureRollsBackEveryCardOfTheActionAndACurrentCardIsRefused) {
  BatchDemo demo;
  const QString title = uniqueName(QStringLiteral("rulla"));
  TBildeInnleggingMaal maal;
  maal.mediakortTabellId = 105;
  maal.samlingsobjektTabellId = 204;
  maal.relasjon = 7;
  // Without a file, each card is a new collection object.
  maal.initSamlingsobjekt = QStringLiteral("<VERK><TITTEL>%1</TITTEL></VERK>").arg(title);
  // A successful round first, so the checks after the failures can ask for exactly these 2 works.
  // A card or object kept by mistake would make it more.
  EXPECT_EQ(demo.run.OpprettKortUtenBildefiler({}, 2, kProsess, maal, demo.svar).antallNyeKort, 2);
  EXPECT_EQ(BatchDemo::count(QStringLiteral("select count(*) from kunst.verk where tittel = '%1'").arg(title)), 2);

  // Initial values the table cannot take fail the first object: nothing of the action is kept.
  maal.initSamlingsobjekt = QStringLiteral("<VERK><TITTEL>%1</TITTEL><FINST_IKKJE>x</FINST_IKKJE></VERK>").arg(title);
  // The error leaves the call as an exception, whereas LeggInnBilder collects errors per file. The
  // action is one transaction, so there is no part of it to report as done.
  EXPECT_THROW(demo.run.OpprettKortUtenBildefiler({}, 2, kProsess, maal, demo.svar), Exception);
  EXPECT_EQ(BatchDemo::count(QStringLiteral("select count(*) from kunst.verk where tittel = '%1'").arg(title)), 2);
  EXPECT_FALSE(demo.session->inTransaction());

  maal.gjeldendeObjektId = QStringLiteral("7");
  // Puts the good values back, so that the current card set above is the only thing left to
  // refuse.
  maal.initSamlingsobjekt = QStringLiteral("<VERK><TITTEL>%1</TITTEL></VERK>").arg(title);
  EXPECT_THROW(demo.run.OpprettKortUtenBildefiler({}, 1, kProsess, maal, demo.svar), Exception);
  EXPECT_EQ(BatchDemo::count(QStringLiteral("select count(*) from kunst.verk where tittel = '%1'").arg(title)), 2);
}

TEST(BatchInsert, AFileThatFailsAfterItsUploadLeavesNoFileOnTheServer) {
  BatchDemo demo;
  TBildeInnleggingMaal maal;
  maal.mediakortTabellId = 105;
  maal.samlingsobjektTabellId = 204;
  maal.relasjon = 1;
  // The object cannot be made: the file was on the server already when that failed.
  maal.initSamlingsobjekt = QStringLiteral("<VERK><FINST_IKKJE>x</FINST_IKKJE></VERK>");
  // The seed comes from a unique name, which makes the bytes differ from run to run.
  // serverCopiesOf compares content, and a fixed seed could find a copy that another test left.
  const QString file = demo.picture(QStringLiteral("foreldrelaus"), quint32(qHash(uniqueName(QStringLiteral("s")))));
  const auto result = demo.run.LeggInnBilder({file}, kProsess, maal, true, demo.svar);
  EXPECT_EQ(result.antallFeil, 1);
  EXPECT_EQ(result.antallNyeKort, 0);
  EXPECT_TRUE(BatchDemo::cardsOf(file).isEmpty());
  EXPECT_EQ(serverCopiesOf(file), 0);
  EXPECT_FALSE(demo.session->inTransaction());
}

namespace {

// A folder of demo pictures as a photographer brings it back: good JPEGs, one file that is no
// picture at all, and one scanned multi-page TIFF.
struct PictureFolder {
  explicit PictureFolder(BatchDemo& demo) {
    const QString stem = uniqueName(QStringLiteral("mappe"));
    for (int i = 0; i < 5; ++i)
      good << demo.jpegFile(QStringLiteral("%1_%2.jpg").arg(stem).arg(i), 4000, quint32(qHash(stem)) + quint32(i));
    broken = demo.dir.filePath(stem + QStringLiteral("_odelagt.jpg"));
    QFile f(broken);
    // Googletest's ASSERT macros contain a return with a value and do not compile in a
    // constructor, hence EXPECT.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2000, '\x17'));
    f.close();
    multiPage = demo.dir.filePath(stem + QStringLiteral("_sider.tif"));
    writeTiff(multiPage, 3);
    // The broken file is second and the multi-page one fifth. Stopping after three files thus
    // leaves one failure behind and one still to come.
    all = {good[0], broken, good[1], good[2], multiPage, good[3], good[4]};
  }
  QStringList good, all;
  QString broken, multiPage;
};

// Stopped counts as finished as well as Done, so the wait ends either way and the test then checks
// which of them it was.
bool finished(const TOxaJob& job) { return job.result() != TOxaJob::Result::NotDone; }

}  // namespace

TEST(BatchInsertJob, AFolderWithABrokenFileAndAMultiPageTiffIsStoppedAndContinuedWithNothingHalfMade) {
  BatchDemo demo;
  PictureFolder folder(demo);
  // The window's session holds a change of its own: the run must never commit it.
  const QString marker = uniqueName(QStringLiteral("vindauget"));
  demo.services->ExecuteSQL(QStringLiteral("insert into felles__person (navn) values ('%1')").arg(marker));

  TBildeInnleggingJob job(demo.services, folder.all, kProsess, demo.fotokort(), true);
  // Any question has to be put here, before start, while the user can still be reached. False
  // means that the job must not be started.
  ASSERT_TRUE(job.Forbered(demo.svar));
  EXPECT_TRUE(demo.svar.questions.isEmpty());
  QList<QPair<qint64, qint64>> progress;
  // Connected without a receiver object, the lambda runs in the thread that emits the signal. The
  // list is therefore read only once the job has finished.
  QObject::connect(&job, &TOxaJob::progressChanged, [&](qint64 d, qint64 t) { progress << qMakePair(d, t); });
  // The user presses "Stopp" while the third file goes up: it is finished, nothing after it begun.
  job.EtterFil = [&](int done, IOxaDBServices& own) {
    EXPECT_FALSE(dynamic_cast<IOxaOracleDOADBServices&>(own).GetSession()->inTransaction()) << "each file committed";
    // The count includes the failed file: after good[0], broken and good[1] it is 3. Had it
    // counted uploads alone, good[2] would have gone in too.
    if (done == 3) job.cancel();
  };
  job.start();
  ASSERT_TRUE(waitUntil([&] { return finished(job); }, 120000));
  EXPECT_EQ(job.result(), TOxaJob::Result::Stopped);
  const auto first = job.Resultat();
  EXPECT_TRUE(first.stoppet);
  EXPECT_EQ(first.lastetOpp, (QStringList{folder.good[0], folder.good[1]}));
  // The failed file comes first, then the four never begun: 2 uploaded and 5 left make up the 7.
  EXPECT_EQ(first.gjenstaar,
            (QStringList{folder.broken, folder.good[2], folder.multiPage, folder.good[3], folder.good[4]}));
  EXPECT_EQ(first.antallFeil, 1);
  EXPECT_EQ(first.antallNyeKort, 2);
  EXPECT_TRUE(first.feilmeldinger.startsWith(
      QStringLiteral("Problem med å laste opp filen: ") + folder.broken + kCrLf +
      QStringLiteral("EEnkeltBildeProblem: Ukjent/ikke støttet bildeformat på filen: ")));
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.last(), qMakePair(qint64(3), qint64(7)));
  for (const QString& f : first.gjenstaar) EXPECT_TRUE(BatchDemo::cardsOf(f).isEmpty()) << f.toStdString();

  // Go on with what is left: the failed file is tried again and fails again, the rest go in.
  TBildeInnleggingJob rest(demo.services, first.gjenstaar, kProsess, demo.fotokort(), true);
  ASSERT_TRUE(rest.Forbered(demo.svar));
  rest.start();
  ASSERT_TRUE(waitUntil([&] { return finished(rest); }, 120000));
  EXPECT_EQ(rest.result(), TOxaJob::Result::Done);
  const auto second = rest.Resultat();
  EXPECT_EQ(second.lastetOpp, (QStringList{folder.good[2], folder.good[3], folder.good[4]}));
  EXPECT_EQ(second.gjenstaar, (QStringList{folder.broken, folder.multiPage}));
  EXPECT_EQ(second.antallFeil, 2);
  EXPECT_EQ(second.antallNyeKort, 3);
  EXPECT_TRUE(second.feilmeldinger.contains(
      QStringLiteral("Bildet inneholder multiple (3) tif-sider. Dette støttes ikke av systemet.")));

  // The database: each good picture once, on a card of its own; nothing of the two bad files; no
  // file left in the media folder; the window's own change still only the window's.
  QSet<QString> cards;
  for (const QString& f : folder.good) {
    const QString card = BatchDemo::cardsOf(f);
    ASSERT_FALSE(card.isEmpty()) << f.toStdString();
    EXPECT_FALSE(card.contains(QLatin1Char(','))) << f.toStdString();
    cards.insert(card);
    // Must be 0 for pictures that were registered too: once a card has taken the picture, its copy
    // in the folder is gone.
    EXPECT_EQ(serverCopiesOf(f), 0);
  }
  // A set drops duplicates, so five ids for five pictures means that no two share a card, even
  // across the stop and the second job.
  EXPECT_EQ(cards.size(), folder.good.size());
  EXPECT_TRUE(BatchDemo::cardsOf(folder.broken).isEmpty());
  EXPECT_TRUE(BatchDemo::cardsOf(folder.multiPage).isEmpty());
  EXPECT_EQ(serverCopiesOf(folder.broken) + serverCopiesOf(folder.multiPage), 0);
  EXPECT_EQ(BatchDemo::count(QStringLiteral("select count(*) from oxa_felles.person where navn = '%1'").arg(marker)),
            0);
  EXPECT_TRUE(demo.session->inTransaction());
  demo.services->Rollback();
}

// Covers the two ways a job ends without the user stopping it underway: at the first failure, and
// before it has begun.
TEST(BatchInsertJob, WithoutContinueOnErrorTheJobEndsAtTheFirstFailureAndCancelOfTheQuestionStartsNothing) {
  BatchDemo demo;
  PictureFolder folder(demo);
  TBildeInnleggingJob job(demo.services, folder.all, kProsess, demo.fotokort(), false);
  ASSERT_TRUE(job.Forbered(demo.svar));
  job.start();
  ASSERT_TRUE(waitUntil([&] { return finished(job); }, 120000));
  // Ending at a failure is still Done. Stopped is what the other test sees after cancel, so a
  // caller has to look at antallFeil and gjenstaar to learn that files are left.
  EXPECT_EQ(job.result(), TOxaJob::Result::Done);
  const auto r = job.Resultat();
  EXPECT_EQ(r.lastetOpp, QStringList{folder.good[0]});
  EXPECT_EQ(r.gjenstaar, folder.all.mid(1));
  EXPECT_EQ(r.antallFeil, 1);
  // The error is shown first, then the counts and the pointer to the error tab.
  TBildeInnleggingKjoring::Oppsummer(r, demo.fotokort(), false, demo.svar);
  ASSERT_EQ(demo.svar.messages.size(), 3);
  EXPECT_TRUE(demo.svar.messages[0].startsWith(QStringLiteral("Problem med å laste opp filen: ") + folder.broken));
  EXPECT_TRUE(demo.svar.messages[1].startsWith(QStringLiteral("Antall nye kort opprettet: 1")));

  // The first file is on a card now: asked about, and cancelled.
  Bruker cancels;
  cancels.answer = IBildeInnleggingSvar::Svar::Avbryt;
  TBildeInnleggingJob again(demo.services, folder.all, kProsess, demo.fotokort(), true);
  // The answer is taken in the preparation, so the result already says cancelled although the job
  // was never started.
  EXPECT_FALSE(again.Forbered(cancels));
  EXPECT_EQ(cancels.questions.size(), 1);
  EXPECT_TRUE(again.Resultat().avbrutt);
}
