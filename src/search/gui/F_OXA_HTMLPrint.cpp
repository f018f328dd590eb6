#include "F_OXA_HTMLPrint.h"

#include "L1DebugWindow.h"
#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QTextDocument>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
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
}

QVariant TOxaHTMLViewer::loadResource(int type, const QUrl& name) {
  if (type != QTextDocument::ImageResource) return QTextBrowser::loadResource(type, name);
  const QString scheme = name.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
  if (!m_network) m_network = new QNetworkAccessManager(this);
  QNetworkRequest request(name);
  request.setRawHeader("Accept", "text/html, */*");
  request.setTransferTimeout(kFetchTimeoutMs);
  QNetworkReply* reply = m_network->get(request);
  QEventLoop loop;
  connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The transfer limit covers a server that stops answering; this one a connection that never
  // comes about.
  QTimer::singleShot(kFetchTimeoutMs + 1000, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  QVariant result;
  if (reply->isFinished() && reply->error() == QNetworkReply::NoError) {
    result = reply->readAll();
  } else {
    // The report is shown without the picture; the reason goes to the trace.
    DebugWindow().Warning(QStringLiteral("Problemer med å hente ressursen: ") + name.toString() +
                          QStringLiteral(" via HTTP\r\n\r\n") +
                          (reply->isFinished() ? reply->errorString() : QStringLiteral("Tidsavbrudd")));
    reply->abort();
  }
  reply->deleteLater();
  return result;
}

TfrmHTMLPrint::TfrmHTMLPrint(QWidget* parent) : QWidget(parent), m_printer(std::make_unique<QPrinter>()) {
  setObjectName(QStringLiteral("frmHTMLPrint"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  HTMLViewer1 = new TOxaHTMLViewer(this);
  layout->addWidget(HTMLViewer1);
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
  form->HTMLViewer1->setHtml(args->GetHTML());
  PrinterSettings settings(form->Printer(), *args);
  printDocument(form->HTMLViewer1->document(), form->Printer(), args->GetFromPage(), args->GetToPage());
}

void HTMLPrintPreview(const std::shared_ptr<IOxaHTMLPrintArgs>& args) {
  OXA_ASSERT(args);
  TfrmHTMLPrint* form = TfrmHTMLPrint::Instance();
  form->HTMLViewer1->setHtml(args->GetHTML());
  PrinterSettings settings(form->Printer(), *args);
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
