#pragma once
// The frame of the search window's "Info" tab: the information page of the window's table, as
// the administrators wrote it, in an HTML view. Links open in the program the desktop has for
// them; the page itself stays.

#include "oxa_search_gui_export.h"
#include <QtCore/QUrl>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace oxa {

class IOxaDBServices;
class TOxaMetaData_Table;

// The page view: pages load nothing from elsewhere (no files, no network), so a page shows
// what it holds and nothing more.
class TOxaInfoPageBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  using QTextBrowser::QTextBrowser;
  QVariant loadResource(int type, const QUrl& name) override;
};

class OXA_SEARCH_GUI_EXPORT TfraApplicationInfo : public QWidget {
  Q_OBJECT
 public:
  // Opens a link; the default hands it to the desktop.
  using LinkOpener = std::function<void(const QUrl&)>;

  explicit TfraApplicationInfo(QWidget* parent = nullptr);

  // Services and table are required.
  void SetSource(std::shared_ptr<IOxaDBServices> services, TOxaMetaData_Table* table, int applicationID,
                 int platformID);
  // Loads the page (services and table must be set).
  void ShowInfo();

  QTextBrowser* Viewer() const { return m_viewer; }
  void SetLinkOpener(LinkOpener opener) { m_opener = std::move(opener); }

 private:
  std::shared_ptr<IOxaDBServices> m_services;
  TOxaMetaData_Table* m_table = nullptr;
  int m_applicationID = 0;
  int m_platformID = 0;
  TOxaInfoPageBrowser* m_viewer;
  LinkOpener m_opener;
};

}  // namespace oxa
