#pragma once
// A task bar for an MDI area: one button per sub-window, in the order the windows were opened.
// The active window's button is down (bold); clicking a button activates its window, or minimises
// it when it is already the active one. Minimised windows may be hidden from the area, so that the
// bar is the only place they show. Buttons follow their window's title and icon.
//
// The bar keeps in step with the area through its signals and the events of its viewport and
// sub-windows; it knows nothing of what the windows hold.
//
// It paints itself opaquely: its colour, then a background bitmap tiled over the whole bar, then
// an optional picture in an area of its own at one end. Transparent buttons let that background
// show through their face; the others paint a face of their own.

#include "oxa_platform_gui_export.h"
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

class QScrollBar;

namespace oxa::widgets {

class TllTaskBar;

// One window's button. Its tool tip holds the window's full title; the text is the title cut to
// the button's width.
class OXA_PLATFORM_GUI_EXPORT TllTaskButton : public QToolButton {
  Q_OBJECT
 public:
  TllTaskButton(TllTaskBar* bar, QMdiSubWindow* window);
  QMdiSubWindow* Window() const { return m_window.data(); }
  // The full title the button stands for.
  QString FullCaption() const { return m_fullCaption; }
  void SetFullCaption(const QString& caption);
  // Whether the text had to be cut.
  bool IsCut() const { return m_cut; }
  // A transparent button draws no face: only its edges, glyph and text over what lies beneath.
  bool Transparent() const { return m_transparent; }
  void SetTransparent(bool transparent);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateText();
  QPointer<QMdiSubWindow> m_window;
  bool m_transparent = false;
  QString m_fullCaption;
  bool m_cut = false;
};

class OXA_PLATFORM_GUI_EXPORT TllTaskBar : public QWidget {
  Q_OBJECT
  Q_PROPERTY(TllTaskBarKind Kind READ Kind WRITE SetKind)
  Q_PROPERTY(int MinButtonWidth READ MinButtonWidth WRITE SetMinButtonWidth)
  Q_PROPERTY(int MaxButtonWidth READ MaxButtonWidth WRITE SetMaxButtonWidth)
  Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
  Q_PROPERTY(bool ButtonTransparent READ ButtonTransparent WRITE SetButtonTransparent)
  Q_PROPERTY(bool HideMinimizedMDI READ HideMinimizedMDI WRITE SetHideMinimizedMDI)
  Q_PROPERTY(bool SynchronizeCaption READ SynchronizeCaption WRITE SetSynchronizeCaption)
  Q_PROPERTY(bool SynchronizeIcon READ SynchronizeIcon WRITE SetSynchronizeIcon)
  Q_PROPERTY(QPixmap Bitmap READ Bitmap WRITE SetBitmap)
  Q_PROPERTY(QPixmap Picture READ Picture WRITE SetPicture)
  Q_PROPERTY(int PictureWidth READ PictureWidth WRITE SetPictureWidth)
  Q_PROPERTY(TllPictureAlign PictureAlign READ PictureAlign WRITE SetPictureAlign)
  Q_PROPERTY(bool PictureCentered READ PictureCentered WRITE SetPictureCentered)
  Q_PROPERTY(bool PictureRatio READ PictureRatio WRITE SetPictureRatio)
  Q_PROPERTY(bool PictureMaximize READ PictureMaximize WRITE SetPictureMaximize)
  Q_PROPERTY(bool PictureBevel READ PictureBevel WRITE SetPictureBevel)
  Q_PROPERTY(bool PictureTransparent READ PictureTransparent WRITE SetPictureTransparent)
  Q_PROPERTY(QColor Color READ Color WRITE SetColor)
 public:
  enum TllTaskBarKind { lltbHorizontal, lltbVertical };
  Q_ENUM(TllTaskBarKind)
  // The end of the bar that holds the picture: left (horizontal) or top (vertical), or the other.
  enum TllPictureAlign { paLeftTop, paRightBottom };
  Q_ENUM(TllPictureAlign)
  static constexpr int kButtonHeight = 22;
  static constexpr int kRowHeight = 24;
  static constexpr int kScrollBarSize = 16;
  static constexpr int kGap = 2;

  explicit TllTaskBar(QWidget* parent = nullptr);
  ~TllTaskBar() override;

  // The area whose windows the bar shows; null detaches it.
  void SetMdiArea(QMdiArea* area);
  QMdiArea* MdiArea() const { return m_area.data(); }

  TllTaskBarKind Kind() const { return m_kind; }
  void SetKind(TllTaskBarKind kind);
  int MinButtonWidth() const { return m_minButtonWidth; }
  int MaxButtonWidth() const { return m_maxButtonWidth; }
  // Refused (left as they are) when the minimum would exceed the maximum.
  void SetMinButtonWidth(int width);
  void SetMaxButtonWidth(int width);
  bool Flat() const { return m_flat; }
  void SetFlat(bool flat);
  bool ButtonTransparent() const { return m_buttonTransparent; }
  void SetButtonTransparent(bool transparent);
  bool HideMinimizedMDI() const { return m_hideMinimized; }
  // Hides or shows every minimised window at once.
  void SetHideMinimizedMDI(bool hide);
  bool SynchronizeCaption() const { return m_syncCaption; }
  void SetSynchronizeCaption(bool on);
  bool SynchronizeIcon() const { return m_syncIcon; }
  void SetSynchronizeIcon(bool on);

  // The background, tiled over the whole bar from its top-left corner; null for none.
  QPixmap Bitmap() const { return m_bitmap; }
  void SetBitmap(const QPixmap& bitmap);
  // The picture at one end of the bar; null for none (the buttons then have the whole bar).
  QPixmap Picture() const { return m_picture; }
  void SetPicture(const QPixmap& picture);
  // The width (horizontal bar) or height (vertical bar) of the picture's area.
  int PictureWidth() const { return m_pictureWidth; }
  void SetPictureWidth(int width);
  TllPictureAlign PictureAlign() const { return m_pictureAlign; }
  void SetPictureAlign(TllPictureAlign align);
  bool PictureCentered() const { return m_pictureCentered; }
  void SetPictureCentered(bool on);
  // Keep the picture's aspect ratio when it is scaled.
  bool PictureRatio() const { return m_pictureRatio; }
  void SetPictureRatio(bool on);
  // Enlarge the picture to fill its area (a picture larger than the area is always made to fit).
  bool PictureMaximize() const { return m_pictureMaximize; }
  void SetPictureMaximize(bool on);
  // A lowered frame around the picture's area; the picture goes one pixel inside it.
  bool PictureBevel() const { return m_pictureBevel; }
  void SetPictureBevel(bool on);
  // Draw the picture transparently: in a picture without alpha the colour of its bottom-left pixel
  // becomes see-through, as for the bitmaps of old. A picture with alpha always keeps its alpha,
  // so that the corners of an ordinary icon never come out black.
  bool PictureTransparent() const { return m_pictureTransparent; }
  void SetPictureTransparent(bool on);
  // The colour under the bitmap; by default the button face of the bar's palette.
  QColor Color() const;
  void SetColor(const QColor& color);
  // The area the picture is drawn in (empty when there is no picture), and the rectangle the
  // picture itself covers inside it.
  QRect PictureArea() const;
  QRect PictureRect() const;

  // The buttons in the order their windows were opened.
  QList<TllTaskButton*> Buttons() const { return m_buttons; }
  TllTaskButton* ButtonOf(QMdiSubWindow* window) const;
  // The index of the active window's button, -1 when none is.
  int CurrentIndex() const { return m_current; }
  QScrollBar* ScrollBar() const { return m_scrollBar; }

  // Brings the buttons in line with the area at once (it also happens by itself, right after
  // any change of the area's windows).
  void Synchronize();

  // The text a button of the given width shows for a title: the whole title when it fits beside
  // the glyph, else its start with "..." (at least the first character).
  static QString CutCaption(const QFontMetrics& metrics, const QString& caption, int buttonWidth, int glyphWidth,
                            bool* cut = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Dragging the free (lower) edge of a horizontal bar with the left button resizes it in whole
  // rows; near that edge the cursor is the size arrow.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool NearFreeEdge(const QPoint& at) const;
  void ScheduleSynchronize();
  void ButtonClicked(TllTaskButton* button);
  void Watch(QMdiSubWindow* window);
  void LayoutButtons();
  // The room the picture takes from the buttons, its gap included (0 without a picture).
  int PictureRoom() const;
  // The picture as it is drawn, its transparency applied.
  void PreparePicture();
  // A picture property changed: lay out and paint again.
  void PictureChanged();
  // Windows closed (hidden, not minimised) get no button.
  bool WantsButton(QMdiSubWindow* window) const;

  QPointer<QMdiArea> m_area;
  QList<TllTaskButton*> m_buttons;
  QScrollBar* m_scrollBar = nullptr;
  int m_current = -1;
  int m_firstShown = 0;
  int m_counter = 0;
  bool m_edgeDragging = false;
  bool m_syncPending = false;
  TllTaskBarKind m_kind = lltbHorizontal;
  int m_minButtonWidth = 22;
  int m_maxButtonWidth = 150;
  bool m_flat = false;
  bool m_buttonTransparent = false;
  bool m_hideMinimized = true;
  bool m_syncCaption = true;
  bool m_syncIcon = true;
  QPixmap m_bitmap;
  QPixmap m_picture;
  QPixmap m_drawnPicture;
  int m_pictureWidth = 22;
  TllPictureAlign m_pictureAlign = paRightBottom;
  bool m_pictureCentered = true;
  bool m_pictureRatio = true;
  bool m_pictureMaximize = true;
  bool m_pictureBevel = false;
  bool m_pictureTransparent = false;
  QColor m_color;
};

}  // namespace oxa::widgets
