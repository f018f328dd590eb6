#pragma once
// A picture viewer for the picture windows: one picture (a page of it, for a multi-page TIFF) from
// a file or from memory, zoomed in percent, fitted to the window or at full size, with a
// magnifier (none, a pop-up loupe while the mouse button is down, or a floating loupe that follows
// the mouse) and a pan window that shows the whole picture with the visible part framed.
//
// The content is decoded by its own format, whatever its file name says. A content that cannot be
// decoded leaves the view empty with the reason written in it, and the load raises that reason.
//
// The picture windows address the view through the properties below, by name, as they addressed
// the picture control they were written for; the tool-window properties (GUIXpos and the rest)
// address the magnifier when GUIWindow is 1 and the pan window when it is 0.

#include "oxa_platform_gui_export.h"
#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QFrame>

class QImageReader;
class QPrinter;

namespace oxa::widgets {

// Why the reader could not read its picture, in words the user reads.
OXA_PLATFORM_GUI_EXPORT QString PictureReadError(const QImageReader& reader);

class PictureView;

// The magnifier: shows the picture around a point of the view at twice the view's zoom.
class OXA_PLATFORM_GUI_EXPORT PictureMagnifier : public QFrame {
  Q_OBJECT
 public:
  explicit PictureMagnifier(PictureView* view);
  // The point of the picture (in picture pixels) it shows in its middle.
  void SetCentre(const QPointF& picturePoint);
  QPointF Centre() const { return m_centre; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PictureView* m_view;
  QPointF m_centre;
};

// The pan window: the whole picture, small, with the visible part framed; a click or a drag in it
// moves the view there.
class OXA_PLATFORM_GUI_EXPORT PicturePanWindow : public QFrame {
  Q_OBJECT
 public:
  explicit PicturePanWindow(PictureView* view);
  // The framed part, in the pan window's own coordinates.
  QRect VisibleFrame() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QRect PictureArea() const;
  void CentreViewAt(const QPoint& pos);
  PictureView* m_view;
};

class OXA_PLATFORM_GUI_EXPORT PictureView : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(QString LoadImage READ FileName WRITE LoadImage)
  Q_PROPERTY(QString LoadDocument READ FileName WRITE LoadImage)
  Q_PROPERTY(QString SaveImage READ LastSaved WRITE SaveImage)
  Q_PROPERTY(int SaveFormat READ SaveFormat WRITE SetSaveFormat)
  Q_PROPERTY(int ZoomLevel READ ZoomLevel WRITE SetZoomLevel NOTIFY ZoomChanged)
  Q_PROPERTY(int AspectRatio READ AspectRatio WRITE SetAspectRatio)
  Q_PROPERTY(int FitMethod READ FitMethod WRITE SetFitMethod)
  Q_PROPERTY(int Page READ Page WRITE SetPage NOTIFY PictureChanged)
  Q_PROPERTY(int PageCount READ PageCount NOTIFY PictureChanged)
  Q_PROPERTY(int PrintSize READ PrintSize WRITE SetPrintSize)
  Q_PROPERTY(bool ScrollBars READ ScrollBars WRITE SetScrollBars)
  Q_PROPERTY(int GUIWindow READ GUIWindow WRITE SetGUIWindow)
  Q_PROPERTY(int GUIXpos READ GUIXpos WRITE SetGUIXpos)
  Q_PROPERTY(int GUIYpos READ GUIYpos WRITE SetGUIYpos)
  Q_PROPERTY(int GUIWidth READ GUIWidth)
  Q_PROPERTY(int GUIHeight READ GUIHeight)
  Q_PROPERTY(int MagnifyWindow READ MagnifyWindow WRITE SetMagnifyWindow)
  Q_PROPERTY(bool PanWindow READ PanWindow WRITE SetPanWindow)

 public:
  enum FitMethods { FitToWindow = 0, FullSize = 3 };
  enum MagnifyKinds { MagnifyNone = 0, MagnifyPopup = 1, MagnifyFloating = 2 };
  enum ToolWindows { ToolPan = 0, ToolMagnifier = 1 };
  // How much larger the magnifier shows the picture than the view does.
  static constexpr double MagnifierFactor = 2.0;

  explicit PictureView(QWidget* parent = nullptr);
  ~PictureView() override;

  // Loading. Both raise the reason (Norwegian) when the content cannot be shown; the view is then
  // empty and shows the reason. The page set before (SetPage on an empty view) is the one shown,
  // else the first.
  void LoadImage(const QString& fileName);
  void LoadFromMemory(const QByteArray& content);
  // Empties the view; with a reason, shows it.
  void Clear(const QString& reason = {});
  bool HasPicture() const { return !m_image.isNull(); }
  // The picture of the current page as decoded.
  const QImage& Picture() const { return m_image; }
  // The format the content was read as ("jpeg", "tiff", "png", ...).
  QByteArray Format() const { return m_format; }
  QString FileName() const { return m_fileName; }
  // The reason the last load failed; empty after a good one.
  QString ErrorText() const { return m_error; }

  // Pages, from 1.
  int Page() const { return m_page; }
  void SetPage(int page);
  int PageCount() const { return m_pageCount; }

  // Zoom in percent of the picture's own size, at least 1.
  int ZoomLevel() const { return m_zoom; }
  void SetZoomLevel(int percent);
  void ZoomIn();   // x 1.25, rounded
  void ZoomOut();  // x 0.8, rounded
  int FitMethod() const { return m_fitMethod; }
  // FitToWindow: the whole picture in the window, kept so when the window is resized, until the
  // zoom is set otherwise; FullSize: 100 %.
  void SetFitMethod(int method);
  int AspectRatio() const { return m_aspectRatio; }
  void SetAspectRatio(int value) { m_aspectRatio = value; }

  bool ScrollBars() const { return m_scrollBars; }
  void SetScrollBars(bool on);

  int MagnifyWindow() const { return m_magnifyKind; }
  void SetMagnifyWindow(int kind);
  bool PanWindow() const;
  void SetPanWindow(bool shown);
  int GUIWindow() const { return m_guiWindow; }
  void SetGUIWindow(int which) { m_guiWindow = which; }
  int GUIXpos() const;
  void SetGUIXpos(int x);
  int GUIYpos() const;
  void SetGUIYpos(int y);
  int GUIWidth() const;
  int GUIHeight() const;
  PictureMagnifier* Magnifier() const { return m_magnifier; }
  PicturePanWindow* PanTool() const { return m_pan; }

  // Saves the current page as a copy: as JPEG or TIFF by the name's suffix (SaveFormat 0), JPEG
  // when the name has neither. Raises the reason when the file cannot be written.
  void SaveImage(const QString& fileName);
  QString LastSaved() const { return m_lastSaved; }
  int SaveFormat() const { return m_saveFormat; }
  void SetSaveFormat(int value) { m_saveFormat = value; }

  // Prints the current page on one page of the printer, as large as the page allows (PrintSize 0).
  // The printer's document is ended in all cases. Raises when the printer cannot be used.
  void PrintImage(QPrinter& printer);
  int PrintSize() const { return m_printSize; }
  void SetPrintSize(int value) { m_printSize = value; }

  // Where the picture lies in the viewport, and the mapping from viewport to picture pixels.
  QRectF PictureRect() const;
  QPointF ToPicture(const QPointF& viewportPoint) const;

 Q_SIGNALS:
  void PictureChanged();
  void ZoomChanged(int percent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Decode(int page);
  void ApplyFit();
  void UpdateScrollBars();
  void ToolsChanged();
  QWidget* AddressedTool() const;
  QSize ScaledSize() const;

  QByteArray m_content;
  QByteArray m_format;
  QImage m_image;
  QImage m_scaled;  // the picture at the current zoom, when that is below 100 %
  QString m_fileName;
  QString m_error;
  QString m_lastSaved;
  int m_page = 1;
  int m_pendingPage = 0;
  int m_pageCount = 0;
  int m_zoom = 100;
  int m_fitMethod = FitToWindow;
  bool m_fitting = true;
  int m_aspectRatio = 1;
  bool m_scrollBars = true;
  int m_magnifyKind = MagnifyNone;
  int m_guiWindow = ToolMagnifier;
  int m_saveFormat = 0;
  int m_printSize = 0;
  PictureMagnifier* m_magnifier = nullptr;
  PicturePanWindow* m_pan = nullptr;
  QPoint m_dragStart;
  QPoint m_dragScroll;
  bool m_dragging = false;
};

}  // namespace oxa::widgets
