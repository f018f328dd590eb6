/*
 * Connects a host to a single reusable picture window. The connection holds the services, table
 * and settings, makes the window in the first ShowObject() and passes it a weak pointer to itself,
 * through which it can be told of the closing by ViewerClosed(). Later calls reuse the window as
 * long as m_window is set.
 */
#include "F_MultiImageViewer.h"
#include "OXA_MDIChildren.h"
#include "L1misc.h"
#include "OXA_MultiImageViewer.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMdiSubWindow>

namespace oxa {

namespace {

// Plain storage: a setter notifies nobody.
class TOxaMultiImageViewerSettings : public IOxaMultiImageViewerSettings {
 public:
  TOxaMultiImageViewerSettings(bool pages, bool units, bool third) : m_pages(pages), m_units(units), m_third(third) {}
  bool GetShowPageNumbers() override { return m_pages; }
  void SetShowPageNumbers(bool value) override { m_pages = value; }
  bool GetListByMediaGroupUnits() override { return m_units; }
  void SetListByMediaGroupUnits(bool value) override { m_units = value; }
  bool GetThirdFlag() override { return m_third; }
  void SetThirdFlag(bool value) override { m_third = value; }

 private:
  bool m_pages, m_units, m_third;
};

class TOxaMultiImageViewerConnection : public IOxaMultiImageViewerConnection,
                                       public std::enable_shared_from_this<TOxaMultiImageViewerConnection> {
 public:
  TOxaMultiImageViewerConnection(std::shared_ptr<IOxaDBServices> services, TOxaMultiImageTable table,
                                 std::shared_ptr<IOxaMultiImageViewerSettings> settings)
      : m_services(std::move(services)), m_table(std::move(table)), m_settings(std::move(settings)) {}
  // Only forgets the window; deleting it is not done here.
  void ViewerClosed() override { m_window = nullptr; }
  void ShowObject(const QString& key) override {
    // The weak pointer keeps window and connection from holding each other alive. It is valid only
    // because the connection is created by make_shared.
    if (!m_window) m_window = new TfrmMultiImageViewer(m_services, m_settings, weak_from_this());
    QMdiSubWindow* sub = ShowMDIChild(m_window);
    m_window->ShowObject(m_table, key);
    // Without a sub window around it, the viewer itself is shown.
    L1misc::ShowAndRestoreForm(sub ? static_cast<QWidget*>(sub) : static_cast<QWidget*>(m_window));
  }
  QWidget* Window() override { return m_window; }

 private:
  std::shared_ptr<IOxaDBServices> m_services;
  TOxaMultiImageTable m_table;
  std::shared_ptr<IOxaMultiImageViewerSettings> m_settings;
  // QPointer becomes null when the window is destroyed, even if ViewerClosed() was not called.
  QPointer<TfrmMultiImageViewer> m_window;
};

}  // namespace

void LagMultiImageViewerSettings(bool showPageNumbers, bool listByUnits, bool thirdFlag,
                                 std::shared_ptr<IOxaMultiImageViewerSettings>& settings) {
  settings = std::make_shared<TOxaMultiImageViewerSettings>(showPageNumbers, listByUnits, thirdFlag);
}

void LagMultiImageViewerConnection(const std::shared_ptr<IOxaDBServices>& services, const TOxaMultiImageTable& table,
                                   std::shared_ptr<IOxaMultiImageViewerSettings> settings,
                                   std::shared_ptr<IOxaMultiImageViewerConnection>& connection) {
  // settings is a by-value copy, so the caller's pointer stays null when the defaults are filled
  // in.
  if (!settings) LagMultiImageViewerSettings(false, false, true, settings);
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(table.TableID != 0);
  OXA_ASSERT(settings != nullptr);
  connection = std::make_shared<TOxaMultiImageViewerConnection>(services, table, settings);
}

}  // namespace oxa
