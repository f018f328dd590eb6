#pragma once
// The multi-image window (OXA_MultiImageViewer.h says how hosts reach it): the list of an
// object's media files on the left, the single-image frame on the right. The window is the
// frame's browser: the frame's previous and next step through the list.

#include "oxa_viewers_imageframe_export.h"
#include "OXA_MultiImageViewer.h"

#include <QtWidgets/QMainWindow>

#include <memory>

namespace Ui {
class TfrmMultiImageViewer;
}

class QTableWidget;

namespace oxa {

class IOXAObjectViewerBrowser;
class TframeImageEnSingleImage;

class OXA_VIEWERS_IMAGEFRAME_EXPORT TfrmMultiImageViewer : public QMainWindow {
  Q_OBJECT
 public:
  // Services and settings are required.
  TfrmMultiImageViewer(std::shared_ptr<IOxaDBServices> services, std::shared_ptr<IOxaMultiImageViewerSettings> settings,
                       std::weak_ptr<IOxaMultiImageViewerConnection> connection);
  ~TfrmMultiImageViewer() override;

  // The object's pictures: the list filled, its default media file shown when it is in the list.
  void ShowObject(const TOxaMultiImageTable& table, const QString& key);
  // Shows the current row's media file; "Ingen valgt side å vise." when there is none.
  void ShowCurrent();

  // IOXAObjectViewerBrowser, as the frame asks it.
  bool NextObject();
  bool PreviousObject();

  TframeImageEnSingleImage* Frame() const { return m_frame; }
  QTableWidget* List() const;
  QTableWidget* Details() const;
  // The list's media file ids in order.
  QList<qint64> ListedMediaFiles() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FillDetails();
  bool MoveTo(int row);

  std::unique_ptr<Ui::TfrmMultiImageViewer> ui;
  std::shared_ptr<IOxaDBServices> m_services;
  std::shared_ptr<IOxaMultiImageViewerSettings> m_settings;
  std::weak_ptr<IOxaMultiImageViewerConnection> m_connection;
  std::shared_ptr<IOXAObjectViewerBrowser> m_browser;
  TframeImageEnSingleImage* m_frame = nullptr;
  QString m_listSql;
};

}  // namespace oxa
