#pragma once
// The single-image frame: one picture in an image view, with zoom in and out (+10 / -10 %, never
// below 2 %), fit to the window, a zoom box ("25%" .. "400%", or any number typed), the ten
// resampling filters by name, the delayed filter ("Forsinkelse"), save of a copy, print preview,
// previous and next through its browser, two mouse tools (scroll, zoom) and a magnifier window
// ("Lupe").
//
// It is a viewer frame that no package registers: a host makes it itself. How a host uses it:
//
//   auto* frame = new TframeImageEnSingleImage(pnlEnkeltBilde);   // the host's empty container
//   pnlEnkeltBilde->layout()->addWidget(frame);                    // filling it
//   frame->Init(services, browser);   // the host's session and its IOXAObjectViewerBrowser; the
//                                     // browser answers previous / next (the host's own list)
//   frame->ViewObject("1234", {});    // a media file (oxa_felles.media_fil) by its id; "0" clears
//   frame->ShowImageColumnRow("DOKARKIV.SIDE", "SIDE_ID", "BILDE", 17);   // any image column's row
//   frame->ShowFile("/path/picture.tif");                                 // a file of the user's
//   ...
//   frame->ParentWindowClosing(action);   // when the host's window closes
//
// Every picture is read where it lies: a picture stored in the database through its content, one
// that names a file on the server through that file. The first picture after the frame is made is
// fitted to the window; later ones keep the zoom the user chose. A picture that cannot be read
// raises why (the view is left cleared); a missing or empty picture clears the view, no error.

#include "oxa_viewers_imageframe_export.h"
#include "Fra_ObjectViewer.h"
#include "OXA_ImageResample.h"

#include <memory>

namespace Ui {
class TframeImageEnSingleImage;
}

class QComboBox;

namespace oxa {

class IOxaOracleOrdImage;
class TImageEnView;
class TOxaImageEnExt;

// The frame's own operation, as hosts reach it through the viewer.
class IOxaImageEnSingleImage {
 public:
  virtual ~IOxaImageEnSingleImage() = default;
  // The browser is required; the services are the browser's when not given.
  virtual void Init(std::shared_ptr<IOxaDBServices> services, std::shared_ptr<IOXAObjectViewerBrowser> browser) = 0;
};

class OXA_VIEWERS_IMAGEFRAME_EXPORT TframeImageEnSingleImage : public TOxaObjectViewerFrame,
                                                               public IOxaImageEnSingleImage {
  Q_OBJECT
 public:
  explicit TframeImageEnSingleImage(QWidget* parent = nullptr);
  ~TframeImageEnSingleImage() override;

  // IOxaImageEnSingleImage
  void Init(std::shared_ptr<IOxaDBServices> services, std::shared_ptr<IOXAObjectViewerBrowser> browser) override;

  // IOXAObjectViewer: the media file with this id ("0": the view cleared, nothing loaded).
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override;
  // Clears the view.
  void ClearObject(bool newObject) override;
  // Takes the view out of the frame before the host's window goes.
  void ParentWindowClosing(TCloseAction& action) override;
  std::shared_ptr<IOxaDBServices> GetDBServices() override;
  std::shared_ptr<IOXAObjectViewerBrowser> GetBrowser() override;

  // The picture of any image column's row: the table ("SCHEMA.TABLE"), its key column, its
  // picture column and the row's key. Read where it lies, as above.
  void ShowImageColumnRow(const QString& table, const QString& keyColumn, const QString& imageColumn, qint64 key);
  // A picture file of the user's.
  void ShowFile(const QString& fileName);

  // What the frame holds, for the host and for tests.
  TImageEnView* Viewer() const;
  TOxaImageEnExt* ImageEnExt() const { return m_ext; }
  QComboBox* ZoomBox() const;
  QComboBox* FilterBox() const;
  // The media file shown; 0 when none.
  qint64 CurrentMediaFile() const { return m_mediaFile; }

 private:
  void EnsureFilters();
  void LoadFromImageColumn(IOxaOracleOrdImage* image, qint64 key, bool liesInFile);
  void PrepareFit();
  void AfterLoad();
  void WriteZoom();
  void ZoomFromBox();
  void ChooseFilter(const QString& name);
  void SaveCopy();
  void PrintPreview();
  void Step(bool forward);
  // Runs a command of a button or a box; errors go to the error routine.
  template <class F>
  void Guarded(F&& f);

  std::unique_ptr<Ui::TframeImageEnSingleImage> ui;
  std::shared_ptr<IOxaDBServices> m_services;
  std::shared_ptr<IOXAObjectViewerBrowser> m_browser;
  std::shared_ptr<IOxaOracleOrdImage> m_mediaFiles;
  TOxaImageEnExt* m_ext = nullptr;
  bool m_fitNext = false;
  qint64 m_mediaFile = 0;
};

}  // namespace oxa
