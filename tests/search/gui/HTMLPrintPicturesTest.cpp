// A report's pictures come over http before the layout, all at once under one time limit: the
// text is shown with the pictures that came, and the ones that did not are named to the user.
#include "F_OXA_HTMLPrint.h"
#include "L1basis.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QMessageBox>
#include <gtest/gtest.h>

using namespace oxa;

namespace {

// A picture server on the loopback: /bra.png answers a PNG, /henger.png never answers, anything
// else is not found.
class PictureServer : public QObject {
 public:
  // Encodes the picture once, so that every /bra.png answer sends the same bytes and a test can
  // compare them with png. Listening without a port number lets the system choose a free one,
  // which url() then reads back.
  PictureServer() {
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    server.listen(QHostAddress::LocalHost);
    connect(&server, &QTcpServer::newConnection, this, [this] {
      // Takes every waiting connection, because the viewer may open several at once, one for each
      // picture.
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        // The socket is also the context object, so the connection ends together with the socket.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
      }
    });
  }
  QString url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(server.serverPort()).arg(QString::fromLatin1(path));
  }
  QByteArray png;

 private:
  // Runs each time bytes arrive, which may be several times for one request, and acts only once
  // the blank line that ends the headers is there.
  void answer(QTcpSocket* socket) {
    // Peeking leaves the bytes in the socket, so a request that arrives in pieces is seen whole on
    // a later call.
    const QByteArray request = socket->peek(socket->bytesAvailable());
    if (!request.contains("\r\n\r\n")) return;
    socket->readAll();
    // The second word of the request line: "GET /bra.png HTTP/1.1" gives "/bra.png". A line
    // without a space gives an empty path, which is answered with 404.
    const QByteArray path = request.split(' ').value(1);
    // Returns without closing the socket: the client stays connected and waits until its own time
    // limit ends the fetch.
    if (path == "/henger.png") return;
    if (path == "/bra.png") {
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                    QByteArray::number(png.size()) + "\r\n\r\n" + png);
    } else {
      socket->write("HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    }
    // Closes only after the written bytes have gone out, so the answer is not cut short.
    socket->disconnectFromHost();
  }
  QTcpServer server;
};

}  // namespace

// Fetches one picture that comes, one that is not found and one that never answers, and asks the
// viewer for all three while the preview is open. What the responder collects is checked after
// HTMLPrintPreview returns.
TEST(HTMLPrintPicturesTest, PreviewShowsThePicturesThatCameAndNamesTheOthers) {
  PictureServer server;
  const QString good = server.url("bra.png");
  const QString missing = server.url("mangler.png");
  const QString hanging = server.url("henger.png");
  TOxaHTMLViewer* viewer = TfrmHTMLPrint::Instance()->HTMLViewer1;
  // Only this limit ends the wait for the hanging picture, so it also bounds how long the test
  // takes.
  viewer->SetFetchTimeout(3000);

  QStringList warnings;
  bool previewed = false;
  QVariant goodPicture, missingPicture, hangingPicture;
  SetDialogResponder([&](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) {
      EXPECT_EQ(box->objectName(), QStringLiteral("HTMLPictureFailures"));
      warnings << box->text();
      d.setResult(QMessageBox::Ok);
    } else if (qobject_cast<QPrintPreviewDialog*>(&d)) {
      previewed = true;
      // Read while the preview is up, to show what the viewer has at hand at the moment the report
      // is laid out.
      goodPicture = viewer->loadResource(QTextDocument::ImageResource, QUrl(good));
      missingPicture = viewer->loadResource(QTextDocument::ImageResource, QUrl(missing));
      hangingPicture = viewer->loadResource(QTextDocument::ImageResource, QUrl(hanging));
      d.setResult(QDialog::Accepted);
    }
  });
  auto args = CreateHTMLPrintArgs();
  // The good address fills %1 twice, so the same picture stands first and last, with the two
  // failing ones between them.
  args->SetHTML(QStringLiteral("<html><body><h1>Rapport</h1><img src=\"%1\"><p>midt</p><img src=\"%2\">"
                               "<img src=\"%3\"><img src=\"%1\"></body></html>")
                    .arg(good, missing, hanging));
  HTMLPrintPreview(args);
  // The responder refers to this test's local variables, so it has to be removed before they go
  // out of scope.
  SetDialogResponder({});

  EXPECT_TRUE(previewed) << "the report is shown even so";
  // The viewer hands out the bytes as the server sent them, not a decoded image, so they can be
  // compared directly.
  EXPECT_EQ(goodPicture.toByteArray(), server.png);
  EXPECT_TRUE(missingPicture.isNull());
  EXPECT_TRUE(hangingPicture.isNull());
  ASSERT_EQ(warnings.size(), 1) << "one message for all the failures";
  const QString& text = warnings.first();
  EXPECT_TRUE(text.contains(QStringLiteral("Problemer med å hente ressursen: ") + missing)) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Problemer med å hente ressursen: ") + hanging)) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Tidsavbrudd"))) << "the hanging picture timed out";
  EXPECT_FALSE(text.contains(good));
  // The paragraph stands between the pictures, so finding it shows that the failures did not cut
  // the text off.
  EXPECT_TRUE(TfrmHTMLPrint::Instance()->HTMLViewer1->toPlainText().contains(QStringLiteral("midt")));
}

// A text whose pictures all come, or that has none, is shown without a message.
TEST(HTMLPrintPicturesTest, NoMessageWhenNothingFailed) {
  PictureServer server;
  const QString good = server.url("bra.png");
  // Covers a text without pictures, one whose picture comes, and one with a file address, which
  // must not lead to a message either.
  for (const QString& html : {QStringLiteral("<p>uten bilder</p>"), QStringLiteral("<img src=\"%1\">").arg(good),
                              QStringLiteral("<img src=\"file:///etc/hostname\">")}) {
    SCOPED_TRACE(html.toStdString());
    int boxes = 0;
    bool previewed = false;
    SetDialogResponder([&](QDialog& d) {
      if (qobject_cast<QMessageBox*>(&d)) ++boxes;
      if (qobject_cast<QPrintPreviewDialog*>(&d)) previewed = true;
      // Accepted is set on either kind of dialog, so an unexpected message box is counted and the
      // run still goes on to the preview.
      d.setResult(QDialog::Accepted);
    });
    auto args = CreateHTMLPrintArgs();
    args->SetHTML(html);
    HTMLPrintPreview(args);
    SetDialogResponder({});
    EXPECT_TRUE(previewed);
    EXPECT_EQ(boxes, 0);
  }
}

// The preview lays the text out as the viewer is set up (its fonts, a text one may select) on the
// printer with the arguments' orientation and top margin, and gives the printer its own back.
TEST(HTMLPrintPreviewTest, ThePreviewUsesTheViewersSetUpAndGivesThePrinterItsOwnBack) {
  TfrmHTMLPrint* form = TfrmHTMLPrint::Instance();
  QPrinter* printer = form->Printer();
  ASSERT_TRUE(printer->isValid());
  // A copy of the layout, untouched by later changes to the printer, to compare with at the end.
  const QPageLayout before = printer->pageLayout();
  // The checks below rest on this start: with 1 inch on all sides, a top margin of 0.5 can only
  // come from the arguments, and a left margin of 1.0 shows that the others were kept.
  EXPECT_EQ(before.margins(QPageLayout::Inch), QMarginsF(1.0, 1.0, 1.0, 1.0));
  EXPECT_EQ(printer->colorMode(), QPrinter::Color);
  // Holds what was seen while the preview was open, since the printer has its own layout back by
  // the time the checks run.
  struct During {
    bool shown = false;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins;
    QString font, preFont;
    bool selectable = false;
  } during;
  SetDialogResponder([&](QDialog& d) {
    // A failed ASSERT leaves only this lambda. The shown flag then stays false, and the check
    // after the preview stops the test.
    ASSERT_TRUE(qobject_cast<QPrintPreviewDialog*>(&d)) << d.objectName().toStdString();
    during.shown = true;
    during.orientation = printer->pageLayout().orientation();
    during.margins = printer->pageLayout().margins(QPageLayout::Inch);
    TOxaHTMLViewer* viewer = form->HTMLViewer1;
    during.font = viewer->document()->defaultFont().family();
    // Block 0 is the paragraph and block 1 the preformatted text. The cursor moves one character
    // on because charFormat() describes the character before it, here the "k" of "kode".
    QTextCursor pre(viewer->document()->findBlockByNumber(1));
    pre.movePosition(QTextCursor::NextCharacter);
    during.preFont = pre.charFormat().fontFamilies().toStringList().value(0);
    during.selectable = viewer->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
    d.setResult(QDialog::Accepted);
  });
  auto args = CreateHTMLPrintArgs();
  args->SetHTML(QStringLiteral("<p>Rapport</p><pre>kode 1</pre>"));
  args->SetOrientation(QPageLayout::Landscape);
  args->SetTopMargin(0.5);
  HTMLPrintPreview(args);
  SetDialogResponder({});
  ASSERT_TRUE(during.shown);
  EXPECT_EQ(during.orientation, QPageLayout::Landscape);
  EXPECT_DOUBLE_EQ(during.margins.top(), 0.5);
  EXPECT_DOUBLE_EQ(during.margins.left(), 1.0);
  EXPECT_EQ(during.font, QStringLiteral("Times New Roman"));
  EXPECT_EQ(during.preFont, QStringLiteral("Courier New"));
  EXPECT_TRUE(during.selectable);
  EXPECT_EQ(printer->pageLayout().orientation(), before.orientation());
  EXPECT_EQ(printer->pageLayout().margins(QPageLayout::Inch), before.margins(QPageLayout::Inch));
}
