#pragma once
// A task bar for an MDI area: one button per sub-window, in the order the windows were opened.
// The active window's button is down (bold); clicking a button activates its window, or minimises
// it when it is already the active one. Minimised windows may be hidden from the area, so that the
// bar is the only place they show. Buttons follow their window's title and icon.
//
// The bar keeps in step with the area through its signals and the events of its viewport and
// sub-windows; it knows nothing of what the windows hold.

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

class QScrollBar;

namespace oxa::widgets {

class TllTaskBar;

// One window's button. Its tool tip holds the window's full title; the text is the title cut to
// the button's width.
class TllTaskButton : public QToolButton {
  Q_OBJECT
 public:
  TllTaskButton(TllTaskBar* bar, QMdiSubWindow* window);
  QMdiSubWindow* Window() const { return m_window.data(); }
  // The full title the button stands for.
  QString FullCaption() const { return m_fullCaption; }
  void SetFullCaption(const QString& caption);
  // Whether the text had to be cut.
  bool IsCut() const { return m_cut; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateText();
  QPointer<QMdiSubWindow> m_window;
  QString m_fullCaption;
  bool m_cut = false;
};

class TllTaskBar : public QWidget {
  Q_OBJECT
 public:
  enum TllTaskBarKind { lltbHorizontal, lltbVertical };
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
  bool HideMinimizedMDI() const { return m_hideMinimized; }
  // Hides or shows every minimised window at once.
  void SetHideMinimizedMDI(bool hide);
  bool SynchronizeCaption() const { return m_syncCaption; }
  void SetSynchronizeCaption(bool on);
  bool SynchronizeIcon() const { return m_syncIcon; }
  void SetSynchronizeIcon(bool on);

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
  bool m_hideMinimized = true;
  bool m_syncCaption = true;
  bool m_syncIcon = true;
};

}  // namespace oxa::widgets
