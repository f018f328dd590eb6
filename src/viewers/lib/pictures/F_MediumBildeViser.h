#pragma once
// "Medium bilde": one window that shows one media file at its own size, in the middle of the
// window while it is smaller than the window and from the top left corner, scrolled, while it is
// larger. At most one exists; a second request shows its media file in the same window.

#include "oxa_viewers_pictures_export.h"
#include <QtWidgets/QMainWindow>

#include <memory>

namespace Ui {
class TfrmMediumBildeViser;
}

namespace oxa {

class IOxaDBServices;

namespace widgets {
class PictureView;
}

class OXA_VIEWERS_PICTURES_EXPORT TfrmMediumBildeViser : public QMainWindow {
  Q_OBJECT
 public:
  ~TfrmMediumBildeViser() override;

  // Shows the media file (id above 0) in the one window, made and shown when needed (restored when
  // minimised). A picture that cannot be shown is not an error to the caller: the window says why.
  static void VisMediumBilde(const std::shared_ptr<IOxaDBServices>& services, qint64 mediaFileID);
  // The one window, or null.
  static TfrmMediumBildeViser* Instance();

  widgets::PictureView* Image() const;
  QAction* TilbakeAction() const;
  qint64 MediaFileID() const { return m_mediaFileID; }

 private:
  TfrmMediumBildeViser();
  void Show(const std::shared_ptr<IOxaDBServices>& services, qint64 mediaFileID);
  void Tilbake();

  std::unique_ptr<Ui::TfrmMediumBildeViser> ui;
  qint64 m_mediaFileID = 0;
};

}  // namespace oxa
