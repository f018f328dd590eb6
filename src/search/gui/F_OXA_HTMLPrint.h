#pragma once
// Printing and previewing HTML: the caller fills the arguments (the HTML, the orientation, the top
// margin and a page range) and asks for a preview or a printout. Both run on one hidden form with
// an HTML view; the pictures the HTML links to are fetched over http(s) only, all at once before
// the layout, with one time limit for all of them.

#include "oxa_search_gui_export.h"
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QPageLayout>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QWidget>

#include <memory>

class QNetworkAccessManager;
class QPrinter;

namespace oxa {

class IOxaHTMLPrintArgs {
 public:
  virtual ~IOxaHTMLPrintArgs() = default;
  // In inches.
  virtual double GetTopMargin() = 0;
  virtual void SetTopMargin(double margin) = 0;
  virtual QString GetHTML() = 0;
  virtual void SetHTML(const QString& html) = 0;
  virtual int GetFromPage() = 0;
  virtual void SetFromPage(int page) = 0;
  virtual int GetToPage() = 0;
  virtual void SetToPage(int page) = 0;
  virtual QPageLayout::Orientation GetOrientation() = 0;
  virtual void SetOrientation(QPageLayout::Orientation orientation) = 0;
};

// New arguments: the printer's current orientation, pages 1 to 9999, no HTML, top margin 0.
OXA_SEARCH_GUI_EXPORT std::shared_ptr<IOxaHTMLPrintArgs> CreateHTMLPrintArgs();
// The print preview, shown modally.
OXA_SEARCH_GUI_EXPORT void HTMLPrintPreview(const std::shared_ptr<IOxaHTMLPrintArgs>& args);
// The printout on the printer.
OXA_SEARCH_GUI_EXPORT void HTMLPrint(const std::shared_ptr<IOxaHTMLPrintArgs>& args);
// The printer both use (its orientation and margin are restored after each use).
OXA_SEARCH_GUI_EXPORT QPrinter* HTMLPrinter();

// The HTML view of the print form: pictures come over http(s) only, from what FetchPictures got;
// other addresses give none. The layout never waits for the network.
class OXA_SEARCH_GUI_EXPORT TOxaHTMLViewer : public QTextBrowser {
  Q_OBJECT
 public:
  explicit TOxaHTMLViewer(QWidget* parent = nullptr);
  QVariant loadResource(int type, const QUrl& name) override;
  // Fetches every http(s) picture the HTML links to, side by side, and keeps them for the layout;
  // what does not come within the time limit is left out. Answers one Norwegian message per
  // picture that failed, naming its address; empty when all came.
  QStringList FetchPictures(const QString& html);
  // How long all the pictures of one text may take together.
  static constexpr int kFetchTimeoutMs = 10000;
  void SetFetchTimeout(int ms) { m_fetchTimeoutMs = ms; }

 private:
  QNetworkAccessManager* m_network = nullptr;
  QHash<QUrl, QByteArray> m_pictures;
  int m_fetchTimeoutMs = kFetchTimeoutMs;
};

// The hidden form: made on first use, forgotten when it goes.
class OXA_SEARCH_GUI_EXPORT TfrmHTMLPrint : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmHTMLPrint(QWidget* parent = nullptr);
  ~TfrmHTMLPrint() override;
  static TfrmHTMLPrint* Instance();
  TOxaHTMLViewer* HTMLViewer1 = nullptr;
  QPrinter* Printer() const { return m_printer.get(); }

 private:
  std::unique_ptr<QPrinter> m_printer;
};

}  // namespace oxa
