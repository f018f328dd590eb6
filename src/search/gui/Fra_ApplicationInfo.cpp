#include "Fra_ApplicationInfo.h"

#include "OXA_ApplicationInfo.h"
#include "OXA_Basis.h"
#include "OXA_FileUtils.h"
#include "OXA_MetaDataModel.h"

#include <QtGui/QDesktopServices>
#include <QtGui/QTextDocument>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

QVariant TOxaInfoPageBrowser::loadResource(int, const QUrl&) { return {}; }

TfraApplicationInfo::TfraApplicationInfo(QWidget* parent) : QWidget(parent) {
  m_viewer = new TOxaInfoPageBrowser(this);
  m_viewer->setOpenLinks(false);  // the frame handles links; the view does not follow them
  m_viewer->setOpenExternalLinks(false);
  m_viewer->setTextInteractionFlags(Qt::TextBrowserInteraction);
  QPalette palette = m_viewer->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  m_viewer->setPalette(palette);
  QFont font(QStringLiteral("Times New Roman"));
  font.setStyleHint(QFont::Serif);
  m_viewer->document()->setDefaultFont(font);
  m_viewer->document()->setDefaultStyleSheet(
      QStringLiteral("pre, tt, code, kbd, samp { font-family: 'Courier New', monospace; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_viewer);
  m_opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  connect(m_viewer, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    // A page's own anchors move within it; of the rest only web pages go to the browser, as in the
    // object view: a page from the database may not start programs or open local files.
    if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
      m_viewer->scrollToAnchor(url.fragment());
      return;
    }
    if (!IsWebAddress(url)) return;
    if (m_opener) RunHandled([&] { m_opener(url); });
  });
}

void TfraApplicationInfo::SetSource(std::shared_ptr<IOxaDBServices> services, TOxaMetaData_Table* table,
                                    int applicationID, int platformID) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(table != nullptr);
  m_services = std::move(services);
  m_table = table;
  m_applicationID = applicationID;
  m_platformID = platformID;
}

void TfraApplicationInfo::ShowInfo() {
  OXA_ASSERT(m_services != nullptr);
  OXA_ASSERT(m_table != nullptr);
  QString text;
  GetInfoText(m_services, m_table->TABELL_ID(), m_applicationID, m_platformID, text);
  m_viewer->setHtml(text);
}

}  // namespace oxa
