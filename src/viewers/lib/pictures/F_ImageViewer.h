#pragma once
// "Bildefremviser": one window that shows a media file in the picture view, with zoom, fit and
// full size, the magnifier and the pan window, the pages of a multi-page picture, a copy saved as
// JPEG or TIFF and printing straight to the default printer. At most one exists at a time.

#include "oxa_viewers_pictures_export.h"
#include <QtCore/QBuffer>
#include <QtCore/QList>
#include <QtWidgets/QMainWindow>

#include <memory>

class QActionGroup;
class QFileDialog;

namespace Ui {
class TfrmImageViewer;
}

namespace oxa {

class IOxaDBServices;

namespace widgets {
class PictureView;
}

// "Lagre kopi": the file a copy of a picture goes to, JPEG or TIFF, its suffix following the type
// chosen; forslag is the name offered. Empty when none was chosen.
OXA_VIEWERS_PICTURES_EXPORT QString VelgFilForKopi(QWidget* parent, const QString& forslag = {});

class OXA_VIEWERS_PICTURES_EXPORT TfrmImageViewer : public QMainWindow {
  Q_OBJECT
 public:
  ~TfrmImageViewer() override;

  // The one window, made when there is none; with show, shown (and restored when minimised).
  static TfrmImageViewer* GetInstance(bool show);
  // The one window, or null.
  static TfrmImageViewer* Instance();

  // Shows the media file in the one window, made and shown when needed. A picture that cannot be
  // shown raises why; the window then says it too and stays usable.
  static void VisMediafil(const std::shared_ptr<IOxaDBServices>& services, qint64 mediaFileID);
  // Loads the picture of the stream, which the window takes over and frees.
  void LoadFromStream(std::unique_ptr<QBuffer> stream);

  // The media files the previous and next photo step through, and the one shown; the window has
  // none unless given.
  void SetMediaFiles(const std::shared_ptr<IOxaDBServices>& services, const QList<qint64>& mediaFileIDs,
                     int currentIndex);

  widgets::PictureView* Gear() const;
  // The page field ("1 av 3") and the zoom field.
  QString PageText() const;
  QString ZoomText() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TfrmImageViewer();
  // Runs a command of the window; an error goes to the program's error routine.
  void Run(const std::function<void()>& command);
  void UpdatePageText();
  void UpdateZoomText();
  void UpdateCommands();
  void SetMagnify(int kind);
  void ShowPan();
  void HideTools();
  void SaveCopy();
  void Print();
  void StepPhoto(int delta);
  void StepPage(int delta);
  void LoadMediaFile(qint64 mediaFileID);

  std::unique_ptr<Ui::TfrmImageViewer> ui;
  QActionGroup* m_magnifyGroup = nullptr;
  std::shared_ptr<IOxaDBServices> m_services;
  QList<qint64> m_mediaFiles;
  int m_currentMediaFileIndex = -1;
};

}  // namespace oxa
