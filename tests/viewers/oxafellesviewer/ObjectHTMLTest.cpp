// The HTML view of objects on the demo database: pages the database makes for any table, with
// their pictures, the frame docked in a viewer host, what the view refuses, and its font settings.

#include "DbTestSupport.h"
#include "Fra_ViewHTML.h"
#include "MediaTestSupport.h"
#include "MetaDataTestSupport.h"
#include "OXA_DOAMetaController.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectHTML.h"
#include "OXA_OracleOrdImage.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "ViewerTestSupport.h"
#include "db/Query.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QTextDocument>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpServer>
#include <QtTest/QTest>
#include <QtNetwork/QTcpSocket>
#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <unistd.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// The registrar's session with the model of every table of the demo.
struct HtmlDemo : MediaDemo {
  HtmlDemo() {
    // Notices from the metadata are dropped here, so they do not disturb the tests.
    SetMetaDataNoticeSink([](const QString&) {});
    controller = std::make_unique<TOXA_DOAMetaController>();
    // The same application number that AKeyWithAQuoteShowsItsObject registers its table under; a
    // table not tied to it there would be missing from this setup.
    controller->ApplicationID = -1;
    controller->Session = session.get();
    controller->GenericOperationsPackage = new TOxaOraclePackage(controller.get());
    // Activated last, once the session, the application and the package are in place for it to
    // work with.
    controller->SetActive(true);
  }
  // The controller holds a plain pointer to the session, so it goes before the base part that owns
  // the session.
  ~HtmlDemo() { controller.reset(); }
  std::unique_ptr<TOXA_DOAMetaController> controller;
};

// The panel on the demo's session, for a table.
std::unique_ptr<TOxaObjectViewHTML> panelFor(HtmlDemo& demo, int tableID) {
  // The panel gets a plain pointer to the demo's controller. The demo must outlive it, which the
  // tests ensure by declaring the demo first.
  auto panel = std::make_unique<TOxaObjectViewHTML>();
  panel->RegistryKey.clear();
  panel->SetDBServices(demo.services);
  panel->SetMetaController(demo.controller.get());
  panel->SetTableID(tableID);
  panel->resize(600, 700);
  return panel;
}

// The addresses of a page's pictures in the order they stand, repeats included.
QStringList pictureURLs(const QString& html) {
  QStringList urls;
  static const QRegularExpression img(QStringLiteral("<img src=\"([^\"]+)\""));
  for (auto it = img.globalMatch(html); it.hasNext();) {
    QString url = it.next().captured(1);
    // Inside an HTML attribute "&" is written "&amp;". Undoing that turns "BILDE&amp;key=1" into
    // "BILDE&key=1", which can be sent as a request.
    url.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    urls << url;
  }
  return urls;
}

// Asks the document the way drawing does: a picture not yet held is fetched through the browser.
// The result is a null image when what comes is not a picture.
QImage shownPicture(TOxaObjectViewHTML& panel, const QString& url) {
  return panel.Browser()->document()->resource(QTextDocument::ImageResource, QUrl(url)).value<QImage>();
}

// Counts loads by the source window's listing, which has two runs of stars for a page: four runs
// mean 2 pages. The text searched for must be as long as a run, since count also finds overlapping
// matches. The tests that use it show the source window before loading.
int loadedPages(TOxaObjectViewHTML& panel) {
  return panel.SourceWindow()->Memo->toPlainText().count(QStringLiteral("***********************")) / 2;
}

}  // namespace

TEST(ObjectHTML, APhotoCardPageShowsItsFieldsAndItsPicture) {
  HtmlDemo demo;
  const auto frameClass = TOxaObjectViewerFrame::FrameClass<TOxaViewHTML>(QStringLiteral("TOxaViewHTML"));
  // Table 105 is the photo card, and the host steps through the keys 1 and 2.
  ViewerHost host(frameClass, demo.controller.get(), 105, demo.services, {"1", "2"});
  host.resize(620, 760);
  host.show();
  // The viewer sits on the host's second page, which is turned up as a user would do it.
  host.pages()->setCurrentIndex(1);
  auto* frame = qobject_cast<TOxaViewHTML*>(host.viewer());
  ASSERT_NE(frame, nullptr);
  TOxaObjectViewHTML* panel = frame->OxaObjectViewHTML;
  // The page is waited for, since it need not be there as soon as the host's page is turned.
  ASSERT_TRUE(waitUntil([&] { return !panel->PageHTML().isEmpty(); }));
  EXPECT_TRUE(panel->LastError().isEmpty()) << panel->LastError().toStdString();
  const QString text = panel->Browser()->toPlainText();
  // The card's fields with their captions, pick-list fields by their text.
  for (const char* expected : {"Fotokort 1", "Tittel", "Båtbyggjeri, Florø", "Fotograf", "Vik, Ingeborg", "FK-0000001"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  const QStringList pictures = pictureURLs(panel->PageHTML());
  ASSERT_EQ(pictures.size(), 1);
  EXPECT_TRUE(pictures[0].startsWith(
      QStringLiteral("internal://database/images.cgi?table=OXA_FELLES.MEDIA_FIL&column=BILDE&key=")));
  // Lets pending layout and paint events run, and the grab then draws the page with its pictures.
  QCoreApplication::processEvents();
  const QImage shown = host.viewer()->grab().toImage();
  const QImage picture = shownPicture(*panel, pictures[0]);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), 400);
  // Checked a second time because the picture is fetched after the page, and a failure there is
  // reported in the same place.
  EXPECT_TRUE(panel->LastError().isEmpty()) << panel->LastError().toStdString();
  ASSERT_TRUE(host.grab().save(artifactDir() + QStringLiteral("/html_view_photo_card.png")));
  EXPECT_FALSE(shown.isNull());
}

TEST(ObjectHTML, NextAndPreviousStepThroughTheResult) {
  HtmlDemo demo;
  const auto frameClass = TOxaObjectViewerFrame::FrameClass<TOxaViewHTML>(QStringLiteral("TOxaViewHTML"));
  ViewerHost host(frameClass, demo.controller.get(), 105, demo.services, {"1", "2"});
  host.show();
  auto* frame = qobject_cast<TOxaViewHTML*>(host.viewer());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->actNext->text(), QStringLiteral("Neste"));
  EXPECT_TRUE(frame->actNext->isEnabled());
  frame->actNext->trigger();
  // The action moves the host's current row, and the host in turn hands the viewer the new key.
  // Both ends are checked: the row number and the page shown.
  EXPECT_EQ(host.row(), 1);
  EXPECT_TRUE(frame->OxaObjectViewHTML->Browser()->toPlainText().contains(QStringLiteral("Fotokort 2")));
  frame->actPrevious->trigger();
  EXPECT_EQ(host.row(), 0);
  EXPECT_TRUE(frame->OxaObjectViewHTML->Browser()->toPlainText().contains(QStringLiteral("Fotokort 1")));
  // Clearing forgets the key but keeps the page.
  frame->ClearObject(false);
  EXPECT_TRUE(frame->CurrentKey().isEmpty());
  EXPECT_TRUE(frame->OxaObjectViewHTML->Browser()->toPlainText().contains(QStringLiteral("Fotokort 1")));
}

TEST(ObjectHTML, TheSameKeyDoesNotReloadButRefreshDoes) {
  HtmlDemo demo;
  auto panel = panelFor(demo, 105);
  panel->show();
  // Loads are counted from what this window lists, so it is opened before the first key is set.
  panel->SourceWindow()->show();
  panel->SetObjectKey(QStringLiteral("3"));
  EXPECT_EQ(loadedPages(*panel), 1);
  // Setting the key it already has must not ask the database again; the count stays at 1 until
  // Refresh.
  panel->SetObjectKey(QStringLiteral("3"));
  EXPECT_EQ(loadedPages(*panel), 1);
  panel->Refresh();
  EXPECT_EQ(loadedPages(*panel), 2);
  EXPECT_TRUE(panel->SourceWindow()->Memo->toPlainText().contains(QStringLiteral("<h2>Fotokort 3</h2>")));
  // An empty key keeps the page shown.
  panel->SetObjectKey(QString());
  EXPECT_EQ(loadedPages(*panel), 2);
  EXPECT_TRUE(panel->Browser()->toPlainText().contains(QStringLiteral("Fotokort 3")));
}

TEST(ObjectHTML, AddressesOffTheAllowListAreRefused) {
  HtmlDemo demo;
  auto panel = panelFor(demo, 105);
  // Each address fails for its own reason: a foreign schema, a procedure not on the list, a
  // semicolon hidden as %3B in the schema name, and no schema at all.
  const QStringList pages = {
      QStringLiteral("internal://database/display.cgi?schema=pg_catalog&exec=pg_sleep&x=5"),
      QStringLiteral("internal://database/display.cgi?schema=oxa_objectpresentation&exec=ashtml&p=1"),
      QStringLiteral("internal://database/display.cgi?schema=oxa_objectpresentation%3Bdrop&exec=bileteside"),
      QStringLiteral("internal://database/display.cgi?exec=bileteside"),
  };
  for (const QString& url : pages) {
    SCOPED_TRACE(url.toStdString());
    panel->OpenURL(QUrl(url));
    // OpenURL does not throw for these. The refusal is kept in LastError and shown as the page, so
    // the user sees it instead of the old content.
    EXPECT_TRUE(panel->LastError().contains(QStringLiteral("ikke tillatt"))) << panel->LastError().toStdString();
    EXPECT_TRUE(panel->Browser()->toPlainText().contains(QStringLiteral("ikke tillatt")));
  }
  // Again one fault per address: SQL sent along, alone or beside valid parameters; more than a
  // plain name as table or column; no key; and an unacceptable output type, width, stored type or
  // datatype.
  const QStringList images = {
      QStringLiteral("internal://database/images.cgi?sql=select%20bilde%20from%20eks.ting&datatype=ordimage"),
      QStringLiteral("internal://database/images.cgi?table=EKS.TING%3Bdrop%20table%20x&column=BILDE&key=1"),
      QStringLiteral("internal://database/images.cgi?table=EKS.TING&column=BILDE%20from%20x&key=1"),
      QStringLiteral("internal://database/images.cgi?table=EKS.TING&column=BILDE"),
      QStringLiteral("internal://database/images.cgi?table=EKS.TING&column=BILDE&key=1&sql=x"),
      QStringLiteral("internal://database/images.cgi?table=EKS.TING&column=BILDE&key=1&mimeout=text/html"),
      QStringLiteral("internal://database/images.cgi?table=EKS.TING&column=BILDE&key=1&w=1;2"),
      QStringLiteral("internal://database/images.cgi?table=EKS.TING&column=BILDE&key=1&mimein=text/html"),
      QStringLiteral("internal://database/images.cgi?table=EKS.TING&column=BILDE&key=1&datatype=blob%3Bx"),
  };
  for (const QString& url : images) {
    SCOPED_TRACE(url.toStdString());
    // Unlike OpenURL, the direct request throws, and errorOf hands back the message.
    EXPECT_TRUE(errorOf([&] { panel->HandleImageRequest(url); }).contains(QStringLiteral("ikke tillatt")));
  }
  // An unknown script is told apart from a forbidden parameter by its own message, which names
  // both script and protocol.
  EXPECT_EQ(errorOf([&] { panel->HandlePageRequest(QStringLiteral("internal://database/run.cgi?x=1")); }),
            QStringLiteral("Kan ikke håndtere skript [run.cgi], protokoll [internal]"));
  // Table 999 is not one the request can be answered for. That there is an error is what counts,
  // so its wording is left open.
  EXPECT_FALSE(errorOf([&] {
                 panel->HandlePageRequest(
                     QStringLiteral("internal://database/objectviewer.cgi?tabid=999&primarykey=1"));
               }).isEmpty());
  // Other protocols get no answer from the view.
  EXPECT_TRUE(panel->HandlePageRequest(QStringLiteral("file:///etc/passwd")).isNull());

  // The database refuses the same on its own.
  EXPECT_TRUE(
      errorOf([&] {
        demo.services->SelectValue(QStringLiteral("select oxa_objectpresentation.display('pg_catalog', 'pg_sleep', "
                                                  "'{}'::text[], '{}'::text[])"),
                                   {});
      }).contains(QStringLiteral("ikkje tillaten")));
  EXPECT_TRUE(
      errorOf([&] {
        // The table and the column tittel exist, but the column does not hold pictures, so a
        // correct name alone is not enough.
        demo.services->SelectValue(QStringLiteral("select oxa_lobconvert.retrievelob('eks.ting', 'tittel', '1', '', "
                                                  "'', 'image/jpeg', 0, 0)"),
                                   {});
      }).contains(QStringLiteral("Ingen bilete-kolonne")));
  // Ends the transaction in which the calls were refused before the panel uses the same session
  // again.
  demo.services->Rollback();

  // What the list holds is shown: the pictures of a card in full size.
  panel->SetObjectKey(QStringLiteral("4"));
  // The link is taken from a page the database made itself, so its addresses and the allow list
  // have to agree. The href is escaped like the picture addresses, and "&amp;" is undone before
  // opening.
  const QRegularExpression link(QStringLiteral("href=\"(internal://database/display.cgi[^\"]+)\""));
  const auto match = link.match(panel->PageHTML());
  ASSERT_TRUE(match.hasMatch());
  panel->OpenURL(QUrl(match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"))));
  EXPECT_TRUE(panel->LastError().isEmpty()) << panel->LastError().toStdString();
  const QStringList big = pictureURLs(panel->PageHTML());
  ASSERT_EQ(big.size(), 1);
  // The linked page gives the picture 640 wide, whereas the card page in the first test shows one
  // of 400.
  EXPECT_EQ(QImage::fromData(panel->HandleImageRequest(big[0])).width(), 640);
}

TEST(ObjectHTML, AKeyWithAQuoteShowsItsObject) {
  // The table's name and number are the test's own. Numbers from 50000 up also keep it out of
  // EveryDemoTableHasAPageWithItsPictures, which stops below 1000.
  const QString table = uniqueName(QStringLiteral("kode"));
  const int tableID = 50000 + testNumber();
  // Makes the table and describes it in the metadata: the table itself, its tie to application -1,
  // and its two fields. The field numbers come from the table's: 50007 gives 500070 and 500071.
  // The name is used in small letters in SQL and in capitals in the metadata.
  adminExec(
      QStringLiteral(
          "set role oxa_eigar; create table eks.%1 (kode varchar(40) primary key, namn varchar(60)); "
          "grant select on eks.%1 to oxa_eks; "
          "insert into eks.%1 values ('O''Brien & Co=1', 'Koden med fnutt'), ('x', 'Ein annan kode'); "
          "insert into oxa_metadata.skjema__tabell (tabell_id, navn, display_navn, tabell_type, "
          "primaer_nokkel_felt, normalisering, kategori_id, skjema, sorteringsnr) "
          "values (%2, 'EKS.%3', 'Kode', 1, 'KODE', 0, 9, 'EKS', 99); "
          "insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id) values (-1, %2); "
          "insert into oxa_metadata.skjema__felt (felt_id, tabell_id, navn, display_navn, data_type, sorteringsnr) "
          "values (%2 * 10, %2, 'KODE', 'Kode', 'VARCHAR2', 1), (%2 * 10 + 1, %2, 'NAMN', 'Namn', 'VARCHAR2', 2)")
          .arg(table)
          .arg(tableID)
          .arg(table.toUpper()));
  {
    // The demo is made after the metadata is written, so its model can include the new table. It
    // ends with this block, because an open transaction that has read the table would make the
    // drop below wait for its lock.
    HtmlDemo demo;
    auto panel = panelFor(demo, tableID);
    // The quote has a meaning in SQL, and "&" and "=" have one in an address. The key must come
    // through both unharmed.
    panel->SetObjectKey(QStringLiteral("O'Brien & Co=1"));
    EXPECT_TRUE(panel->LastError().isEmpty()) << panel->LastError().toStdString();
    EXPECT_TRUE(panel->Browser()->toPlainText().contains(QStringLiteral("Koden med fnutt")))
        << panel->PageHTML().toStdString();
    EXPECT_TRUE(panel->Browser()->toPlainText().contains(QStringLiteral("O'Brien & Co=1")));
    // A key that tries to widen the search finds nothing.
    panel->SetObjectKey(QStringLiteral("x' or '1'='1"));
    EXPECT_TRUE(panel->Browser()->toPlainText().contains(QStringLiteral("Fann ikkje objektet")))
        << panel->PageHTML().toStdString();
  }
  // The rows that refer to the table's number go before the one that defines it. The checks above
  // are EXPECTs, so a failed one does not skip this cleaning up.
  adminExec(QStringLiteral("delete from oxa_metadata.skjema__felt where tabell_id = %1; "
                           "delete from oxa_metadata.skjema__tabell_for_appl where tabell_id = %1; "
                           "delete from oxa_metadata.skjema__tabell where tabell_id = %1; drop table eks.%2")
                .arg(tableID)
                .arg(table));
}

TEST(ObjectHTML, EveryDemoTableHasAPageWithItsPictures) {
  HtmlDemo demo;
  // No table is chosen on the panel, as each address below names its own in tabid.
  auto panel = panelFor(demo, 0);
  db::Query tables(demo.session.get());
  // Lists the tables that have a primary key, with their full names: TING in schema EKS and
  // EKS.TING both give eks.ting. The last column tells whether the table has a picture field of
  // its own.
  tables.setSql(QStringLiteral(
      "select t.tabell_id, lower(case when t.navn like '%.%' then t.navn else t.skjema || '.' || t.navn end), "
      "lower(t.primaer_nokkel_felt), exists (select 1 from oxa_metadata.skjema__felt f "
      "where f.tabell_id = t.tabell_id and f.data_type = 'ORDIMAGE') "
      "from oxa_metadata.skjema__tabell t where t.primaer_nokkel_felt is not null and t.tabell_id < 1000 "
      "order by 1"));
  tables.execute();
  int withPictures = 0;
  for (; !tables.eof(); tables.next()) {
    const int id = int(tables.fieldAsInteger(0));
    const bool pictureTable = tables.field(3).toBool();
    SCOPED_TRACE(tables.fieldAsString(1).toStdString());
    // The lowest key stands for the table. Where there is a picture field, the rows without a
    // picture are passed over, or the page might rightly show none.
    const QString key = demo.services->SelectString(
        QStringLiteral("select min(%1)::text from %2%3")
            .arg(tables.fieldAsString(2), tables.fieldAsString(1),
                 pictureTable ? QStringLiteral(" where bilde is not null") : QString()));
    // min over no rows is null, so an empty table stops the test here instead of asking for a page
    // without a key.
    ASSERT_FALSE(key.isEmpty());
    const QString page = QString::fromUtf8(panel->HandlePageRequest(
        QStringLiteral("internal://database/objectviewer.cgi?tabid=%1&primarykey=%2").arg(id).arg(key)));
    EXPECT_TRUE(page.contains(QStringLiteral("<table"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("Fann ikkje"))) << page.toStdString();
    const QStringList pictures = pictureURLs(page);
    // The photo card's picture comes from OXA_FELLES.MEDIA_FIL, so table 105 is named here besides
    // those with a picture field of their own.
    if (pictureTable || id == 105) {
      EXPECT_GE(pictures.size(), 1);
    }
    for (const QString& url : pictures) {
      EXPECT_FALSE(QImage::fromData(panel->HandleImageRequest(url)).isNull()) << url.toStdString();
      ++withPictures;
    }
  }
  // Guards against an empty pass: had the query found no tables, the loop would have checked
  // nothing.
  EXPECT_GE(withPictures, 3);
  demo.services->Rollback();
}

TEST(ObjectHTML, APictureOfExactlyOneBlockComesWhole) {
  HtmlDemo demo;
  auto panel = panelFor(demo, 12);
  QByteArray bytes(10000, 'x');
  // The pattern 0, 7, 14 ... repeats after 251 bytes, and 10000 is not a multiple of that. A piece
  // lost, doubled or moved would in most cases not match, which a run of equal bytes could hide.
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 % 251);
  const QString file = demo.dir.filePath(QStringLiteral("blokk.bin"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  // Closing writes out what is still buffered, so the upload reads the whole file.
  out.close();
  CreateOracleOrdImage(demo.services, QStringLiteral("EKS.TING"), QStringLiteral("TING_ID"), QStringLiteral("BILDE"))
      ->UploadFile(4, file);
  // Not a picture the library knows, so it comes as it is stored.
  EXPECT_EQ(panel->HandleImageRequest(
                QStringLiteral("internal://database/images.cgi?table=EKS.TING&column=BILDE&key=4")),
            bytes);
  // An object without a picture gives empty bytes and no error.
  EXPECT_TRUE(
      panel->HandleImageRequest(QStringLiteral("internal://database/images.cgi?table=EKS.TING&column=BILDE&key=2"))
          .isEmpty());
  // Takes back what the session has not committed, so the test does not leave its bytes in the
  // demo by its own doing.
  demo.services->Rollback();
}

TEST(ObjectHTML, ATransparentPictureComesOnWhiteAsJPEG) {
  // The sword's picture: a chest drawn on a transparent ground, stored as PNG.
  HtmlDemo demo;
  auto panel = panelFor(demo, 12);
  const QByteArray bytes = panel->HandleImageRequest(
      QStringLiteral("internal://database/images.cgi?table=EKS.TING&column=BILDE&key=1"));
  // The address names no output type, and what comes is a JPEG although a PNG is stored. JPEG has
  // no transparency, so the conversion has to choose a ground.
  ASSERT_TRUE(bytes.startsWith("\xff\xd8")) << "a JPEG";
  const QImage picture = QImage::fromData(bytes);
  ASSERT_FALSE(picture.isNull());
  // The ground is white as the page, the chest keeps its colour.
  for (const QPoint corner : {QPoint(0, 0), QPoint(picture.width() - 1, 0), QPoint(0, picture.height() - 1)}) {
    const QColor c = picture.pixelColor(corner);
    // The darkest of the three channels must be near 255. JPEG is lossy, so 240 is accepted, while
    // a ground that had turned black would give 0.
    EXPECT_GE(std::min({c.red(), c.green(), c.blue()}), 240) << corner.x() << "," << corner.y();
  }
  // A point inside the chest: in a picture of 400x300 it would be (200, 225). White has blue at
  // 255, so a value below 200 shows that the drawing was not painted over.
  const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() * 3 / 4);
  EXPECT_LT(middle.blue(), 200) << "the chest itself is not white";
}

TEST(ObjectHTML, TheAddressSaysHowThePictureIsStored) {
  // The sword's picture is kept in a picture column as PNG.
  HtmlDemo demo;
  auto panel = panelFor(demo, 12);
  const QString sword = QStringLiteral("internal://database/images.cgi?table=EKS.TING&column=BILDE&key=1");
  // One address ending and its outcome. An empty start means that an error is expected, and its
  // text is then in error.
  struct Case {
    const char* rest;
    QByteArray start;  // of the picture that comes, when one comes
    const char* error;
  };
  // The first three come through: JPEG unless mimeout asks for something else, and the datatype in
  // capitals or left out. The others contradict what is stored, or name a datatype that is not
  // known. "\x89PNG" is the first four bytes of a PNG file.
  const Case cases[] = {
      {"&datatype=ordimage&mimein=image/png", "\xff\xd8", ""},
      {"&datatype=ORDIMAGE&mimein=image/png&mimeout=image/png", "\x89PNG", ""},
      {"&mimein=image/png", "\xff\xd8", ""},
      {"&datatype=ordimage&mimein=image/gif", {}, "Biletet er lagra som image/png, ikkje som image/gif"},
      {"&datatype=blob&mimein=image/png", {}, "Ingen bilete-kolonne BILDE av typen blob"},
      {"&datatype=tiff", {}, "Ukjend datatype for bilete: tiff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest);
    const QString url = sword + QLatin1String(c.rest);
    if (c.start.isEmpty()) {
      EXPECT_TRUE(errorOf([&] { panel->HandleImageRequest(url); }).contains(QString::fromUtf8(c.error)));
      // PostgreSQL takes no more statements in a transaction after an error until it is rolled
      // back, so a refusal must not spill over into the next case.
      demo.services->Rollback();
      continue;
    }
    const QByteArray bytes = panel->HandleImageRequest(url);
    EXPECT_TRUE(bytes.startsWith(c.start)) << bytes.left(8).toHex().toStdString();
    EXPECT_FALSE(QImage::fromData(bytes).isNull());
  }
  // A page whose picture names its stored type shows the picture.
  const QString typed = sword + QStringLiteral("&datatype=ordimage&mimein=image/png&w=64");
  // The page is put straight into the browser, so the picture is asked for by the document and not
  // by a call from the test. w=64 sets the width checked at the end.
  panel->Browser()->setHtml(QStringLiteral("<p>Sverd</p><img src=\"%1\">").arg(typed));
  const QImage shown = shownPicture(*panel, typed);
  EXPECT_TRUE(panel->LastError().isEmpty()) << panel->LastError().toStdString();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.width(), 64);
}

TEST(ObjectHTML, AddressesAreReadIntoTheirParts) {
  // The key is decoded after the address is split: %26 becomes an "&" inside the value and starts
  // no new parameter. The "&" at the end adds no empty one, so two are left.
  const TOxaParsedURL u = TOxaObjectViewHTML::ParseURL(
      QStringLiteral("internal://database/images.cgi?table=A.B&key=O%27B%26C&"));
  EXPECT_EQ(u.Protocol, u"internal");
  EXPECT_EQ(u.Host, u"database");
  EXPECT_EQ(u.Script, u"images.cgi");
  ASSERT_EQ(u.Params.size(), 2);
  EXPECT_EQ(u.Param(QStringLiteral("key")), u"O'B&C");
  // A parameter that is missing gives the caller's default.
  EXPECT_EQ(u.Param(QStringLiteral("mimeout"), QStringLiteral("image/jpeg")), u"image/jpeg");
  // The script is the whole path after the host, slashes included, and not just its last part.
  const TOxaParsedURL bare = TOxaObjectViewHTML::ParseURL(QStringLiteral("internal://database/some/script.cgi"));
  EXPECT_EQ(bare.Script, u"some/script.cgi");
  EXPECT_TRUE(bare.Params.isEmpty());
}

TEST(ObjectHTML, FontSettingsAreKeptPerUser) {
  // Settings are sent to a temporary directory, in both formats, before a panel is made. The
  // user's own settings are then neither read nor changed.
  QTemporaryDir home;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
  {
    // The first panel lives in a block of its own, so what is read afterwards comes from the
    // stored settings and not from a live object.
    TOxaObjectViewHTML panel;
    EXPECT_EQ(panel.DefFontName, u"Arial");
    panel.ApplyFont(QFont(QStringLiteral("DejaVu Serif"), 14), QColor(0, 100, 0));
    EXPECT_EQ(panel.Browser()->document()->defaultFont().pointSize(), 14);
  }
  QSettings settings(QSettings::UserScope, QStringLiteral("OXA"));
  EXPECT_EQ(settings.value(QStringLiteral("Software/OXA/Viewers/OxaViewHTML/DefFontName")).toString(), u"DejaVu Serif");
  EXPECT_EQ(settings.value(QStringLiteral("Software/OXA/Viewers/OxaViewHTML/DefFontSize")).toInt(), 14);
  // A new panel picks up the stored font while it is constructed; nothing else is called on it
  // before the checks.
  TOxaObjectViewHTML again;
  EXPECT_EQ(again.DefFontName, u"DejaVu Serif");
  EXPECT_EQ(again.DefFontSize, 14);
  EXPECT_EQ(again.DefFontColor, QColor(0, 100, 0));
}

// Right-clicks the page and picks the entry of the panel's menu; false when no menu opened.
bool pickFromMenu(TOxaObjectViewHTML& panel, const QString& entry) {
  // The viewport is the widget inside the browser that receives the mouse, so the event and its
  // position are given in its coordinates.
  QWidget* page = panel.Browser()->viewport();
  // What the window system sends for a right click.
  QContextMenuEvent context(QContextMenuEvent::Mouse, QPoint(40, 40), page->mapToGlobal(QPoint(40, 40)));
  QCoreApplication::sendEvent(page, &context);
  // sendEvent returns while the menu is still open, so the menu can be looked up here as the
  // active popup.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return false;
  for (QAction* action : menu->actions())
    if (action->text() == entry && action->isVisible()) {
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
      return true;
    }
  // An open popup takes the mouse for itself and would disturb the clicks that follow, so it is
  // closed before the failure is reported.
  menu->close();
  ADD_FAILURE() << "no entry " << entry.toStdString();
  return false;
}

TEST(ObjectHTML, TheFontDialogTakesAColourAndAppliesWithBrukAndWithOK) {
  QTemporaryDir home;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
  HtmlDemo demo;
  auto panel = panelFor(demo, 12);
  // panelFor has cleared the key, so this test gives the panel one again. The part under it is
  // read back below with slashes in place of backslashes.
  panel->RegistryKey = QStringLiteral("\\Software\\OXA\\Viewers\\OxaViewHTML");
  panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  panel->SetObjectKey(QStringLiteral("1"));
  ASSERT_FALSE(panel->PageHTML().isEmpty()) << panel->LastError().toStdString();
  const QColor green(0, 128, 0);
  struct Seen {
    QStringList dialogs;
    int sizeAfterBruk = 0;
    QColor colourAfterBruk;
  } seen;
  // The user picks a font and a colour, presses "Bruk" and sees the page change, then cancels.
  SetDialogResponder([&](QDialog& d) {
    seen.dialogs << d.objectName();
    if (auto* colours = qobject_cast<QColorDialog*>(&d)) {
      colours->setCurrentColor(green);
      colours->accept();
      return;
    }
    auto* fonts = qobject_cast<QFontDialog*>(&d);
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->currentFont().pointSize(), 10) << "starts with the browser's font";
    // The dialog is shown here so that its buttons can be clicked, and so that being visible after
    // "Bruk" means something.
    fonts->show();
    fonts->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 15));
    QTest::mouseClick(fonts->findChild<QPushButton*>(QStringLiteral("btnFontColor")), Qt::LeftButton);
    QTest::mouseClick(fonts->findChild<QPushButton*>(QStringLiteral("btnFontApply")), Qt::LeftButton);
    // Read while the dialog is still open, to show that "Bruk" itself changes the page and not the
    // closing. Cancelling afterwards must not undo it, which the checks after the menu call
    // confirm.
    seen.sizeAfterBruk = panel->Browser()->document()->defaultFont().pointSize();
    seen.colourAfterBruk = panel->Browser()->palette().color(QPalette::Text);
    EXPECT_TRUE(fonts->isVisible()) << "Bruk leaves the dialog open";
    fonts->reject();
  });
  ASSERT_TRUE(pickFromMenu(*panel, QStringLiteral("V&elg skrifttype ...")));
  EXPECT_EQ(seen.dialogs, (QStringList{QStringLiteral("FontDialog"), QStringLiteral("FontColorDialog")}));
  EXPECT_EQ(seen.sizeAfterBruk, 15);
  EXPECT_EQ(seen.colourAfterBruk, green);
  EXPECT_EQ(panel->Browser()->document()->defaultFont().family(), QStringLiteral("DejaVu Serif"));
  {
    QSettings settings(QSettings::UserScope, QStringLiteral("OXA"));
    EXPECT_EQ(settings.value(QStringLiteral("Software/OXA/Viewers/OxaViewHTML/DefFontSize")).toInt(), 15);
    // The colour is stored as a number. fromRgb ignores the part for transparency, so the
    // comparison holds with or without it.
    EXPECT_EQ(QColor::fromRgb(settings.value(QStringLiteral("Software/OXA/Viewers/OxaViewHTML/DefFontColor")).toUInt()),
              green);
  }

  // Again, a smaller size with OK: the colour chosen before stays.
  seen.dialogs.clear();
  SetDialogResponder([&](QDialog& d) {
    seen.dialogs << d.objectName();
    auto* fonts = qobject_cast<QFontDialog*>(&d);
    ASSERT_NE(fonts, nullptr);
    // The dialog opens with the size from "Bruk", although the first dialog was cancelled after
    // it.
    EXPECT_EQ(fonts->currentFont().pointSize(), 15);
    fonts->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 9));
    fonts->accept();
  });
  ASSERT_TRUE(pickFromMenu(*panel, QStringLiteral("V&elg skrifttype ...")));
  // The responder refers to local variables of this test, so it is taken away before they are
  // gone.
  SetDialogResponder({});
  // One name this time: the colour dialog was not opened, and the green checked below is the
  // earlier choice.
  EXPECT_EQ(seen.dialogs, QStringList{QStringLiteral("FontDialog")});
  EXPECT_EQ(panel->Browser()->document()->defaultFont().pointSize(), 9);
  EXPECT_EQ(panel->Browser()->palette().color(QPalette::Text), green);
  EXPECT_TRUE(panel->LastError().isEmpty()) << panel->LastError().toStdString();
}

TEST(ObjectHTML, TheSourceWindowAndTheMenuAreTheViewsToTurnOnAndOff) {
  HtmlDemo demo;
  auto panel = panelFor(demo, 12);
  panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  // The state of a new panel: the source window off and the menu on.
  EXPECT_FALSE(panel->ViewSource());
  EXPECT_TRUE(panel->ViewPopupMenu());
  panel->SetViewSource(true);
  EXPECT_TRUE(panel->SourceWindow()->isVisible());
  EXPECT_TRUE(panel->ViewSource());
  panel->SetObjectKey(QStringLiteral("1"));
  EXPECT_EQ(loadedPages(*panel), 1) << "the source window lists the page it shows";
  panel->SetViewSource(false);
  EXPECT_FALSE(panel->SourceWindow()->isVisible());

  // Without its menu a right click opens nothing; with it, "Vis kildekode" shows the source.
  panel->SetViewPopupMenu(false);
  // False here means that no menu opened. A menu without the entry would also have added a
  // failure, so the two cases are kept apart.
  EXPECT_FALSE(pickFromMenu(*panel, QStringLiteral("&Vis kildekode")));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  panel->SetViewPopupMenu(true);
  EXPECT_TRUE(pickFromMenu(*panel, QStringLiteral("&Vis kildekode")));
  EXPECT_TRUE(panel->ViewSource());
  panel->SetViewSource(false);
}

TEST(ObjectHTML, WebPicturesArriveWithoutHoldingTheWindow) {
  // A small web server of the test's own: one picture, or a refusal.
  QTcpServer web;
  // No port is given, so the system picks a free one; the addresses below ask the server for its
  // number.
  ASSERT_TRUE(web.listen(QHostAddress::LocalHost));
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  // Every pending connection is taken, and a request is answered once its whole head is in, also
  // when part of it arrived before the socket was watched.
  QHash<QByteArray, int> asked;
  QObject::connect(&web, &QTcpServer::newConnection, &web, [&] {
    while (QTcpSocket* socket = web.nextPendingConnection()) {
      // Connecting copies the lambda, and it is also called directly below. The shared buffer lets
      // both copies add to the same request, while each socket has its own.
      auto answer = [socket, png, &asked, request = std::make_shared<QByteArray>()] {
        request->append(socket->readAll());
        // A request's head ends with an empty line, so the answer waits for that. The property
        // keeps data arriving later from being answered again.
        if (!request->contains("\r\n\r\n") || socket->property("answered").toBool()) return;
        socket->setProperty("answered", true);
        // "GET /bilete.png HTTP/1.1" split at the spaces has "/bilete.png" as its second part.
        ++asked[request->split(' ').value(1)];
        const bool found = request->startsWith("GET /bilete.png");
        const QByteArray body = found ? png : QByteArray("nei");
        socket->write((found ? "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                      QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        // Closes after the bytes already written have been sent, so the answer is not cut off.
        socket->disconnectFromHost();
      };
      QObject::connect(socket, &QTcpSocket::readyRead, socket, answer);
      if (socket->bytesAvailable() > 0) answer();
    }
  });
  TOxaObjectViewHTML panel;
  panel.RegistryKey.clear();
  panel.show();
  const QUrl good(QStringLiteral("http://127.0.0.1:%1/bilete.png").arg(web.serverPort()));
  const QUrl bad(QStringLiteral("http://127.0.0.1:%1/borte.png").arg(web.serverPort()));
  QList<QPair<QUrl, bool>> finished;
  QObject::connect(&panel, &TOxaObjectViewHTML::httpImageFinished, [&](const QUrl& url, bool ok) {
    finished.append({url, ok});
  });
  panel.Browser()->setHtml(
      QStringLiteral("<p><img src=\"%1\"><img src=\"%2\"></p>").arg(good.toString(), bad.toString()));
  QCoreApplication::processEvents();
  // A finished signal comes for the refused picture too, with false, so two are awaited. Their
  // order is left open, and the checks below look them up by address.
  ASSERT_TRUE(waitUntil([&] { return finished.size() >= 2; }));
  // The good picture's arrival lays the page out again; the missing one is not asked for again:
  // once the page is drawn, every request is answered and no third has come.
  panel.grab();
  ASSERT_TRUE(waitUntil([&] {
    // The replies are looked for below the panel in the object tree. An empty list also passes, as
    // there is then nothing left to wait for.
    const auto requests = panel.findChildren<QNetworkReply*>();
    return std::all_of(requests.begin(), requests.end(), [](QNetworkReply* r) { return r->isFinished(); });
  }));
  EXPECT_EQ(finished.size(), 2);
  EXPECT_TRUE(finished.contains({good, true}));
  EXPECT_TRUE(finished.contains({bad, false}));
  // One request per picture: neither the new layout nor the drawing may ask again, and a failed
  // address is remembered like a good one.
  EXPECT_EQ(asked.value("/bilete.png"), 1);
  EXPECT_EQ(asked.value("/borte.png"), 1);
  EXPECT_EQ(shownPicture(panel, good.toString()).size(), QSize(20, 10));
  // Just the beginning is compared, as the network's own reason may follow. The good picture must
  // not wipe out this error, whichever of the two came last.
  EXPECT_TRUE(panel.LastError().startsWith(QStringLiteral("Problemer med å hente ressursen: ") + bad.toString()))
      << panel.LastError().toStdString();
}
