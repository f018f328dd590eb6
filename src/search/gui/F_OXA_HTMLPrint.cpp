#include "F_OXA_HTMLPrint.h"

#include "L1DebugWindow.h"
#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {

class TOxaHTMLPrintArgs final : public IOxaHTMLPrintArgs {
 public:
  explicit TOxaHTMLPrintArgs(QPageLayout::Orientation orientation) : m_orientation(orientation) {}
  double GetTopMargin() override { return m_topMargin; }
  void SetTopMargin(double margin) override { m_topMargin = margin; }
  QString GetHTML() override { return m_html; }
  void SetHTML(const QString& html) override { m_html = html; }
  int GetFromPage() override { return m_fromPage; }
  void SetFromPage(int page) override { m_fromPage = page; }
  int GetToPage() override { return m_toPage; }
  void SetToPage(int page) override { m_toPage = page; }
  QPageLayout::Orientation GetOrientation() override { return m_orientation; }
  void SetOrientation(QPageLayout::Orientation orientation) override { m_orientation = orientation; }

 private:
  int m_fromPage = 1;
  int m_toPage = 9999;
  QString m_html;
  QPageLayout::Orientation m_orientation;
  double m_topMargin = 0;
};

QPointer<TfrmHTMLPrint> g_form;

// Puts the arguments' orientation and top margin on the printer, and the printer's own back when
// it goes.
class PrinterSettings {
 public:
  PrinterSettings(QPrinter* printer, IOxaHTMLPrintArgs& args) : m_printer(printer), m_saved(printer->pageLayout()) {
    QPageLayout layout = m_saved;
    layout.setOrientation(args.GetOrientation());
    QMarginsF margins = layout.margins(QPageLayout::Inch);
    margins.setTop(args.GetTopMargin());
    layout.setUnits(QPageLayout::Inch);
    layout.setMargins(margins);
    m_printer->setPageLayout(layout);
  }
  ~PrinterSettings() { m_printer->setPageLayout(m_saved); }

 private:
  QPrinter* m_printer;
  QPageLayout m_saved;
};

// The text on the form with the pictures that came; the ones that did not are named to the user,
// and the text is shown without them.
void loadText(TfrmHTMLPrint* form, const QString& html) {
  const QStringList failures = form->HTMLViewer1->FetchPictures(html);
  form->HTMLViewer1->setHtml(html);
  if (failures.isEmpty()) return;
  QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                  failures.join(QStringLiteral("\r\n\r\n")), QMessageBox::Ok, QApplication::activeWindow());
  box.setObjectName(QStringLiteral("HTMLPictureFailures"));
  box.setTextFormat(Qt::PlainText);
  ExecModalDialog(box);
}

void printDocument(QTextDocument* document, QPrinter* printer, int fromPage, int toPage) {
  printer->setPrintRange(QPrinter::PageRange);
  printer->setFromTo(qMax(1, fromPage), qMax(qMax(1, fromPage), toPage));
  document->print(printer);
}

}  // namespace

TOxaHTMLViewer::TOxaHTMLViewer(QWidget* parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("HTMLViewer1"));
  setOpenLinks(false);
  QFont font(QStringLiteral("Times New Roman"));
  document()->setDefaultFont(font);
  // Preformatted text in its own font; the text may be selected.
  document()->setDefaultStyleSheet(QStringLiteral("pre, code, tt, kbd, samp { font-family: \"Courier New\"; }"));
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}


QVariant TOxaHTMLViewer::loadResource(int type, const QUrl& name) {
  if (type != QTextDocument::ImageResource) return QTextBrowser::loadResource(type, name);
  const auto found = m_pictures.constFind(name);
  if (found == m_pictures.constEnd()) return {};
  return *found;
}

QStringList TOxaHTMLViewer::FetchPictures(const QString& html) {
  m_pictures.clear();
  // The pictures' addresses as the layout will ask for them: the HTML read by the same parser.
  QList<QUrl> urls;
  {
    QTextDocument parsed;
    parsed.setHtml(html);
    for (QTextBlock block = parsed.begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (!format.isImageFormat()) continue;
        const QUrl url(format.toImageFormat().name());
        const QString scheme = url.scheme().toLower();
        if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !urls.contains(url)) urls << url;
      }
    }
  }
  if (urls.isEmpty()) return {};
  if (!m_network) m_network = new QNetworkAccessManager(this);

  QList<QNetworkReply*> replies;
  int pending = 0;
  QEventLoop loop;
  for (const QUrl& url : urls) {
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    QNetworkReply* reply = m_network->get(request);
    replies << reply;
    if (reply->isFinished()) continue;
    ++pending;
    // The loop is the context and goes before the count it shares the function with.
    connect(reply, &QNetworkReply::finished, &loop, [&pending, &loop] {  // clazy:exclude=lambda-in-connect
      if (--pending == 0) loop.quit();
    });
  }
  // One limit for all of them: a server that never answers holds the text back this long at most.
  if (pending > 0) {
    QTimer::singleShot(m_fetchTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }

  QStringList failures;
  for (QNetworkReply* reply : replies) {
    const QUrl url = reply->request().url();
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError) {
      m_pictures.insert(url, reply->readAll());
    } else {
      const QString message = QStringLiteral("Problemer med å hente ressursen: ") + url.toString() +
                              QStringLiteral(" via HTTP\r\n\r\n") +
                              (reply->isFinished() ? reply->errorString() : QStringLiteral("Tidsavbrudd"));
      DebugWindow().Warning(message);
      failures << message;
    }
    reply->disconnect(&loop);
    reply->abort();
    reply->deleteLater();
  }
  return failures;
}

TfrmHTMLPrint::TfrmHTMLPrint(QWidget* parent) : QWidget(parent), m_printer(std::make_unique<QPrinter>()) {
  setObjectName(QStringLiteral("frmHTMLPrint"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  HTMLViewer1 = new TOxaHTMLViewer(this);
  layout->addWidget(HTMLViewer1);
  // Lines break between words only: a narrow column otherwise splits its words and dates
  // ("Drikke|horn", "2001-0|3-15") instead of taking their width. The printed copy keeps it.
  HTMLViewer1->setWordWrapMode(QTextOption::WordWrap);
  // Colours are printed as they are, not in black only.
  m_printer->setColorMode(QPrinter::Color);
  QPageLayout pageLayout = m_printer->pageLayout();
  pageLayout.setUnits(QPageLayout::Inch);
  pageLayout.setMargins(QMarginsF(1.0, 1.0, 1.0, 1.0));
  m_printer->setPageLayout(pageLayout);
}

TfrmHTMLPrint::~TfrmHTMLPrint() = default;

TfrmHTMLPrint* TfrmHTMLPrint::Instance() {
  if (!g_form) g_form = new TfrmHTMLPrint(nullptr);
  return g_form;
}

QPrinter* HTMLPrinter() { return TfrmHTMLPrint::Instance()->Printer(); }

std::shared_ptr<IOxaHTMLPrintArgs> CreateHTMLPrintArgs() {
  return std::make_shared<TOxaHTMLPrintArgs>(HTMLPrinter()->pageLayout().orientation());
}

void HTMLPrint(const std::shared_ptr<IOxaHTMLPrintArgs>& args) {
  OXA_ASSERT(args);
  auto wait = TOxaWaitManager::CreateWait();
  TfrmHTMLPrint* form = TfrmHTMLPrint::Instance();
  loadText(form, args->GetHTML());
  PrinterSettings settings(form->Printer(), *args);
  printDocument(form->HTMLViewer1->document(), form->Printer(), args->GetFromPage(), args->GetToPage());
}

void HTMLPrintPreview(const std::shared_ptr<IOxaHTMLPrintArgs>& args) {
  OXA_ASSERT(args);
  TfrmHTMLPrint* form = TfrmHTMLPrint::Instance();
  loadText(form, args->GetHTML());
  PrinterSettings settings(form->Printer(), *args);
  // A preview needs a printer to lay the pages out for; without one there is nothing to show.
  if (!form->Printer()->isValid()) {
    DebugWindow().Warning(QStringLiteral("HTMLPrintPreview: skriveren er ikke gyldig"));
    ShowMessage(QStringLiteral("Forhåndsvisning er ikke mulig: ingen skriver er tilgjengelig"));
    return;
  }
  QPrintPreviewDialog preview(form->Printer());
  preview.setObjectName(QStringLiteral("HTMLPrintPreview"));
  preview.setWindowTitle(QStringLiteral("Forhåndsvisning"));
  preview.resize(900, 700);
  QTextDocument* document = form->HTMLViewer1->document();
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [document](QPrinter* printer) { document->print(printer); });
  ExecModalDialog(preview);
}

}  // namespace oxa
