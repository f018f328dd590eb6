/*
 * Matches a strip of buttons to the sub-windows of a QMdiArea and paints the background behind
 * them. Signals and filtered events from the area mostly end in ScheduleSynchronize, which runs
 * Synchronize once from the event loop; that adds and drops buttons, marks the active one and
 * calls LayoutButtons when the set has changed. LayoutButtons places the buttons and the scroll
 * bar in the room the picture leaves, with m_firstShown carrying the scroll page from one call to
 * the next. A dynamic property on the sub-window tells a window the bar hid from one that was
 * closed, so it has to be set or cleared together with hiding and showing.
 */
#include "widgets/llTaskBar.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionToolButton>
#include <QtWidgets/QStylePainter>
#include <QtWidgets/qdrawutil.h>

#include <algorithm>

namespace oxa::widgets {

namespace {
// Set on a window the bar hid because it was minimised; its button stays.
const char* const kHiddenMinimized = "oxaTaskBarHiddenMinimized";
// Serves both as the icon size and as the glyph width UpdateText hands to CutCaption, so the room
// reserved matches what is drawn.
constexpr int kGlyph = 16;
}  // namespace

// ---- Buttons ----------------------------------------------------------------------------------

TllTaskButton::TllTaskButton(TllTaskBar* bar, QMdiSubWindow* window) : QToolButton(bar), m_window(window) {
  // A click toggles the checked state by itself before ButtonClicked runs; the Synchronize at the
  // end of that method sets it again from the window that is really active.
  setCheckable(true);
  setAutoRaise(bar->Flat());
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setIconSize(QSize(kGlyph, kGlyph));
  setFixedHeight(TllTaskBar::kButtonHeight);
  setFocusPolicy(Qt::NoFocus);
  m_transparent = bar->ButtonTransparent();
  // Hidden until LayoutButtons gives it a place; a button that belongs to another scroll page must
  // not show at all.
  setVisible(false);
}

void TllTaskButton::SetTransparent(bool transparent) {
  m_transparent = transparent;
  update();
}

void TllTaskButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionToolButton opt;
  initStyleOption(&opt);
  if (!m_transparent) {
    // A face of its own, also where the style draws none (a flat button the mouse is not over).
    p.fillRect(rect(), palette().brush(QPalette::Button));
    p.drawComplexControl(QStyle::CC_ToolButton, opt);
    return;
  }
  // The style's panels fill the face, so a transparent button draws its edges itself: sunken when
  // down, raised unless it is flat and the mouse is elsewhere.
  const bool down = opt.state & (QStyle::State_Sunken | QStyle::State_On);
  if (down || !autoRaise() || (opt.state & QStyle::State_MouseOver))
    qDrawShadePanel(&p, rect(), palette(), down, 1, nullptr);
  // The label is drawn inside the style's frame so that it does not run over the edges. With a
  // frame of 2, a 100 x 22 button leaves 96 x 18 for it.
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this);
  opt.rect = rect().adjusted(frame, frame, -frame, -frame);
  p.drawControl(QStyle::CE_ToolButtonLabel, opt);
}

void TllTaskButton::SetFullCaption(const QString& caption) {
  m_fullCaption = caption;
  UpdateText();
}

void TllTaskButton::resizeEvent(QResizeEvent* event) {
  QToolButton::resizeEvent(event);
  UpdateText();
}

// Runs on every new caption and every resize, because where the title is cut depends on both.
void TllTaskButton::UpdateText() {
  bool cut = false;
  const QString text = TllTaskBar::CutCaption(fontMetrics(), m_fullCaption, width(), icon().isNull() ? 0 : kGlyph,
                                              &cut);
  m_cut = cut;
  setText(text);
  // The whole title on hover only when the button could not show it.
  setToolTip(cut ? m_fullCaption : QString());
}

// ---- The bar ------------------------------------------------------------------------------------

TllTaskBar::TllTaskBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TaskBar"));
  m_scrollBar = new QScrollBar(Qt::Vertical, this);
  // The scroll bar counts pages of buttons, not pixels: a range of 0 to 0 is a single page.
  m_scrollBar->setRange(0, 0);
  m_scrollBar->setFocusPolicy(Qt::NoFocus);
  m_scrollBar->setVisible(false);
  connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int page) {
    m_firstShown = page;
    LayoutButtons();
  });
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The cursor turns into the size arrow near the free edge.
  setMouseTracking(true);
  resize(m_minButtonWidth + kScrollBarSize + 6, kButtonHeight + 4);
}

// Detaching takes the event filters off the area and its windows, which may outlive the bar. It
// happens here because SetMdiArea still uses the members and child widgets.
TllTaskBar::~TllTaskBar() { SetMdiArea(nullptr); }

// A vertical bar asks for its widest button, by default 150 + 16 + 6 = 172 pixels across; a
// horizontal one asks only for the minimum and leaves the stretching to its size policy.
QSize TllTaskBar::sizeHint() const {
  if (m_kind == lltbHorizontal) return minimumSizeHint();
  return {m_maxButtonWidth + kScrollBarSize + 6, kRowHeight + kGap + PictureRoom()};
}

QSize TllTaskBar::minimumSizeHint() const {
  // The picture's area comes on top of the room for one button beside the scroll bar.
  if (m_kind == lltbHorizontal) return {m_minButtonWidth + kScrollBarSize + 6 + PictureRoom(), kRowHeight + kGap};
  return {m_minButtonWidth + kScrollBarSize + 6, kRowHeight + kGap + PictureRoom()};
}

// Setting the area already in use does nothing. Otherwise the old area is let go completely,
// connections, filters and buttons, before the new one is watched, so no button refers to a window
// of the former area.
void TllTaskBar::SetMdiArea(QMdiArea* area) {
  if (m_area == area) return;
  if (m_area) {
    disconnect(m_area, nullptr, this, nullptr);
    m_area->viewport()->removeEventFilter(this);
    for (QMdiSubWindow* w : m_area->subWindowList()) w->removeEventFilter(this);
  }
  qDeleteAll(m_buttons);
  m_buttons.clear();
  m_current = -1;
  m_area = area;
  if (m_area) {
    // Sub-windows are children of the viewport: their arrival and departure show there.
    m_area->viewport()->installEventFilter(this);
    connect(m_area, &QMdiArea::subWindowActivated, this, [this] { ScheduleSynchronize(); });
    // m_area is a QPointer and already null when this runs, so only the buttons and the current
    // index are left to reset.
    connect(m_area, &QObject::destroyed, this, [this] {
      qDeleteAll(m_buttons);
      m_buttons.clear();
      m_current = -1;
    });
  }
  Synchronize();
}

void TllTaskBar::SetKind(TllTaskBarKind kind) {
  m_kind = kind;
  // The bar stretches along its length and keeps its own size across, so both policies swap with
  // the direction.
  setSizePolicy(kind == lltbHorizontal ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                kind == lltbHorizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
  updateGeometry();
  LayoutButtons();
  // The picture changes ends with the bar's direction.
  update();
}

// Together with SetMaxButtonWidth this keeps 1 <= minimum <= maximum, which std::clamp in
// LayoutButtons requires. To move from 22..150 to 200..300, set the maximum first, or the minimum
// of 200 is refused.
void TllTaskBar::SetMinButtonWidth(int width) {
  if (width > m_maxButtonWidth || width < 1) return;
  m_minButtonWidth = width;
  updateGeometry();
  LayoutButtons();
}

void TllTaskBar::SetMaxButtonWidth(int width) {
  if (width < m_minButtonWidth) return;
  m_maxButtonWidth = width;
  LayoutButtons();
}

void TllTaskBar::SetFlat(bool flat) {
  m_flat = flat;
  for (TllTaskButton* b : m_buttons) b->setAutoRaise(flat);
}

void TllTaskBar::SetButtonTransparent(bool transparent) {
  m_buttonTransparent = transparent;
  for (TllTaskButton* b : m_buttons) b->SetTransparent(transparent);
}

// Applies the setting to windows that are minimised now or were hidden by the bar earlier; others
// are passed over, so a closed window is not brought back.
void TllTaskBar::SetHideMinimizedMDI(bool hide) {
  m_hideMinimized = hide;
  if (!m_area) return;
  for (QMdiSubWindow* w : m_area->subWindowList()) {
    if (!w->isMinimized() && !w->property(kHiddenMinimized).toBool()) continue;
    if (hide && w->isVisible()) {
      // Marked before it is hidden: a hidden window without the mark counts as closed in
      // WantsButton and would lose its button.
      w->setProperty(kHiddenMinimized, true);
      w->hide();
    } else if (!hide && w->property(kHiddenMinimized).toBool()) {
      // Setting an invalid QVariant removes the dynamic property altogether.
      w->setProperty(kHiddenMinimized, QVariant());
      w->show();
    }
  }
  Synchronize();
}

// Switching this on also catches up with titles that changed while it was off; switching it off
// leaves the present captions standing.
void TllTaskBar::SetSynchronizeCaption(bool on) {
  m_syncCaption = on;
  if (on)
    for (TllTaskButton* b : m_buttons)
      if (b->Window()) b->SetFullCaption(b->Window()->windowTitle());
}

void TllTaskBar::SetSynchronizeIcon(bool on) {
  m_syncIcon = on;
  if (on)
    for (TllTaskButton* b : m_buttons)
      if (b->Window()) b->setIcon(b->Window()->windowIcon());
}

void TllTaskBar::SetBitmap(const QPixmap& bitmap) {
  m_bitmap = bitmap;
  update();
}

void TllTaskBar::SetPicture(const QPixmap& picture) {
  m_picture = picture;
  // Must come before the repaint, since paintEvent draws m_drawnPicture and not m_picture.
  PreparePicture();
  PictureChanged();
}

void TllTaskBar::SetPictureWidth(int width) {
  if (width < 1) return;
  m_pictureWidth = width;
  PictureChanged();
}

void TllTaskBar::SetPictureAlign(TllPictureAlign align) {
  m_pictureAlign = align;
  PictureChanged();
}

void TllTaskBar::SetPictureCentered(bool on) {
  m_pictureCentered = on;
  update();
}

void TllTaskBar::SetPictureRatio(bool on) {
  m_pictureRatio = on;
  update();
}

void TllTaskBar::SetPictureMaximize(bool on) {
  m_pictureMaximize = on;
  update();
}

void TllTaskBar::SetPictureBevel(bool on) {
  m_pictureBevel = on;
  update();
}

void TllTaskBar::SetPictureTransparent(bool on) {
  m_pictureTransparent = on;
  PreparePicture();
  update();
}

// An invalid colour stands for "use the palette", so SetColor(QColor()) returns the bar to its
// default.
QColor TllTaskBar::Color() const { return m_color.isValid() ? m_color : palette().color(QPalette::Button); }

void TllTaskBar::SetColor(const QColor& color) {
  m_color = color;
  update();
}

// For properties that change the room taken from the buttons; those that only alter the drawing
// inside the area call update() alone.
void TllTaskBar::PictureChanged() {
  updateGeometry();
  LayoutButtons();
  update();
}

// Starts again from the untouched m_picture each time, so switching transparency off brings the
// full picture back. The mask goes on the copy only.
void TllTaskBar::PreparePicture() {
  m_drawnPicture = m_picture;
  if (m_picture.isNull() || !m_pictureTransparent || m_picture.hasAlphaChannel()) return;
  const QImage image = m_picture.toImage();
  m_drawnPicture.setMask(m_picture.createMaskFromColor(image.pixelColor(0, image.height() - 1), Qt::MaskInColor));
}

int TllTaskBar::PictureRoom() const { return m_picture.isNull() ? 0 : m_pictureWidth + kGap; }

// Example: a horizontal bar of 300 x 26 with a picture width of 22 at the right end gives x = 300
// - 2 - 22 = 276, y = 2 and a size of 22 x 22.
QRect TllTaskBar::PictureArea() const {
  if (m_picture.isNull()) return {};
  const bool atStart = m_pictureAlign == paLeftTop;
  if (m_kind == lltbHorizontal)
    return {atStart ? kGap : width() - kGap - m_pictureWidth, kGap, m_pictureWidth, height() - 2 * kGap};
  return {kGap, atStart ? kGap : height() - kGap - m_pictureWidth, width() - 2 * kGap, m_pictureWidth};
}

// Example with the default settings: a 32 x 16 picture in a 22 x 22 area at (276, 2) scales to 22
// x 11 and is centred at y = 2 + (22 - 11) / 2 = 7.
QRect TllTaskBar::PictureRect() const {
  QRect area = PictureArea();
  if (area.isEmpty()) return {};
  if (m_pictureBevel) area.adjust(1, 1, -1, -1);
  QSize size = m_picture.deviceIndependentSize().toSize();
  const bool larger = size.width() > area.width() || size.height() > area.height();
  if (m_pictureRatio) {
    if (m_pictureMaximize || larger) size.scale(area.size(), Qt::KeepAspectRatio);
  } else {
    // Without the ratio each side is limited on its own, so 32 x 16 in a 22 x 22 area becomes 22 x
    // 16, or 22 x 22 when maximised.
    size = m_pictureMaximize ? area.size() : size.boundedTo(area.size());
  }
  if (!m_pictureCentered) return {area.topLeft(), size};
  return {area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2,
          size.width(), size.height()};
}

// Expects a real window: a button whose window has been freed reports null and would match a null
// argument.
TllTaskButton* TllTaskBar::ButtonOf(QMdiSubWindow* window) const {
  for (TllTaskButton* b : m_buttons)
    if (b->Window() == window) return b;
  return nullptr;
}

// Asks isHidden rather than isVisible, because a window in an area that is not on screen itself is
// invisible without having been hidden, and keeps its button.
bool TllTaskBar::WantsButton(QMdiSubWindow* window) const {
  return window && (!window->isHidden() || window->property(kHiddenMinimized).toBool());
}

// Folds a burst of events into one Synchronize. The delay also matters for ChildAdded, which can
// arrive while the child is still being constructed.
void TllTaskBar::ScheduleSynchronize() {
  if (m_syncPending) return;
  m_syncPending = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared first, so that events caused by Synchronize itself, such as hiding a window, can
    // schedule another pass.
    m_syncPending = false;
    Synchronize();
  });
}

// A window that was closed and shown again gets a new button and comes through here a second time;
// removing first leaves one filter.
void TllTaskBar::Watch(QMdiSubWindow* window) {
  window->removeEventFilter(this);
  window->installEventFilter(this);
}

// Works in three steps: drop buttons that lost their window, add the missing ones, then mark the
// active window. New buttons go to the end, so a window shown again after being closed moves
// behind the others.
void TllTaskBar::Synchronize() {
  bool changed = false;
  QList<QMdiSubWindow*> windows;
  if (m_area) windows = m_area->subWindowList(QMdiArea::CreationOrder);
  // Buttons whose window went, or is closed without being freed.
  for (int i = m_buttons.size() - 1; i >= 0; --i) {
    TllTaskButton* b = m_buttons[i];
    if (!b->Window() || !windows.contains(b->Window()) || !WantsButton(b->Window())) {
      m_buttons.removeAt(i);
      b->hide();
      // Deferred because Synchronize can run from ButtonClicked, inside the clicked signal of this
      // very button. It is hidden at once, as LayoutButtons no longer knows it.
      b->deleteLater();
      changed = true;
    }
  }
  for (QMdiSubWindow* w : windows) {
    if (!WantsButton(w) || ButtonOf(w)) continue;
    auto* b = new TllTaskButton(this, w);
    // The counter only goes up, so names are not reused after buttons are removed, for example
    // "TaskBarllTaskButton1" and then "TaskBarllTaskButton2".
    b->setObjectName(objectName() + QStringLiteral("llTaskButton") + QString::number(++m_counter));
    // The icon is set before the caption, because UpdateText reserves room for a glyph only when
    // there is an icon.
    b->setIcon(w->windowIcon().isNull() ? QApplication::windowIcon() : w->windowIcon());
    b->SetFullCaption(w->windowTitle());
    connect(b, &QToolButton::clicked, this, [this, b] { ButtonClicked(b); });
    Watch(w);
    m_buttons.append(b);
    changed = true;
    // Covers windows that were already minimised when the bar first met them, for which no state
    // change will arrive.
    if (m_hideMinimized && w->isMinimized() && !w->isHidden()) {
      w->setProperty(kHiddenMinimized, true);
      w->hide();
    }
  }
  QMdiSubWindow* active = m_area ? m_area->activeSubWindow() : nullptr;
  m_current = -1;
  for (int i = 0; i < m_buttons.size(); ++i) {
    TllTaskButton* b = m_buttons[i];
    // The null test matters when no window is active, and a window hidden by the bar is not shown
    // as down even if the area still calls it active.
    const bool down = b->Window() == active && active && !b->Window()->isHidden();
    b->setChecked(down);
    QFont f = b->font();
    if (f.bold() != down) {
      f.setBold(down);
      b->setFont(f);
    }
    if (down) m_current = i;
  }
  // A mere change of the active window moves nothing, so the layout is left alone.
  if (changed) LayoutButtons();
}

void TllTaskBar::ButtonClicked(TllTaskButton* button) {
  QMdiSubWindow* w = button->Window();
  if (!w || !m_area) return;
  const bool hiddenMinimized = w->property(kHiddenMinimized).toBool();
  // m_current dates from the last Synchronize, so it tells which window was active before this
  // click; value() yields null should the index be out of range.
  const bool isCurrent = m_current >= 0 && m_buttons.value(m_current) == button;
  if (isCurrent && !hiddenMinimized && !w->isMinimized()) {
    // When minimised windows are to be hidden, the state change this causes reaches eventFilter,
    // which then hides the window.
    w->showMinimized();
  } else {
    if (hiddenMinimized || w->isMinimized()) {
      // The mark is taken off before the window shows, so that a later close is not mistaken for a
      // hidden minimised window.
      w->setProperty(kHiddenMinimized, QVariant());
      w->showNormal();
    }
    w->show();
    w->raise();
    m_area->setActiveSubWindow(w);
  }
  Synchronize();
}

// Only listens: it returns false on every path, so the area and its windows handle their events as
// usual.
bool TllTaskBar::eventFilter(QObject* watched, QEvent* event) {
  if (m_area && watched == m_area->viewport()) {
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) ScheduleSynchronize();
    return false;
  }
  auto* w = qobject_cast<QMdiSubWindow*>(watched);
  if (!w) return false;
  switch (event->type()) {
    case QEvent::WindowTitleChange:
      if (m_syncCaption)
        if (TllTaskButton* b = ButtonOf(w)) b->SetFullCaption(w->windowTitle());
      break;
    case QEvent::WindowIconChange:
      if (m_syncIcon)
        if (TllTaskButton* b = ButtonOf(w)) b->setIcon(w->windowIcon());
      break;
    case QEvent::WindowStateChange:
      if (m_hideMinimized && w->isMinimized() && !w->isHidden()) {
        // Hidden after the state change has been dealt with by the area.
        QPointer<QMdiSubWindow> guard(w);
        QTimer::singleShot(0, this, [this, guard] {
          // The window may have been freed or restored, or the setting switched off, before the
          // timer fires, so everything is tested again.
          if (!guard || !guard->isMinimized() || !m_hideMinimized) return;
          guard->setProperty(kHiddenMinimized, true);
          guard->hide();
          Synchronize();
        });
      }
      ScheduleSynchronize();
      break;
    case QEvent::Show:
    case QEvent::Hide: ScheduleSynchronize(); break;
    default: break;
  }
  return false;
}

void TllTaskBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutButtons();
}

void TllTaskBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Color());
  if (!m_bitmap.isNull()) p.drawTiledPixmap(rect(), m_bitmap);
  const QRect area = PictureArea();
  if (area.isEmpty()) return;
  if (m_pictureBevel) qDrawShadePanel(&p, area, palette(), true, 1, nullptr);
  // The clip keeps the scaled picture off the one-pixel bevel drawn just before.
  p.setClipRect(m_pictureBevel ? area.adjusted(1, 1, -1, -1) : area);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawPixmap(PictureRect(), m_drawnPicture);
}

// On a bar 26 high the grip runs from y = 23 to y = 26. A vertical bar has none.
bool TllTaskBar::NearFreeEdge(const QPoint& at) const {
  return m_kind == lltbHorizontal && at.y() >= height() - kGap - 1 && at.y() <= height();
}

void TllTaskBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && NearFreeEdge(event->position().toPoint())) {
    m_edgeDragging = true;
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TllTaskBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (m_edgeDragging) {
    // Whole rows, at least one: the height snaps to rows x 24 + 2.
    const int rows = std::max(1, (at.y() - kGap + kRowHeight / 2) / kRowHeight);
    // Half a row is added before dividing, so the height jumps midway: y = 30 gives 40 / 24 = 1
    // row and 26 pixels, y = 40 gives 50 / 24 = 2 rows and 50 pixels.
    const int height = rows * kRowHeight + kGap;
    if (height != this->height()) {
      // Fixing the height sets minimum and maximum together, so a surrounding layout keeps the
      // dragged height.
      setFixedHeight(height);
      LayoutButtons();
    }
    event->accept();
    return;
  }
  if (NearFreeEdge(at)) setCursor(Qt::SizeVerCursor);
  else unsetCursor();
  QWidget::mouseMoveEvent(event);
}

void TllTaskBar::mouseReleaseEvent(QMouseEvent* event) {
  if (m_edgeDragging && event->button() == Qt::LeftButton) {
    m_edgeDragging = false;
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

QString TllTaskBar::CutCaption(const QFontMetrics& metrics, const QString& caption, int buttonWidth, int glyphWidth,
                               bool* cut) {
  if (cut) *cut = false;
  // Takes off 6 pixels of margin, and the glyph with 6 more when there is one: a button of 100
  // with a 16 pixel glyph leaves 100 - 6 - 22 = 72 for text.
  const int space = buttonWidth - 6 - (glyphWidth > 0 ? glyphWidth + 6 : 0);
  const int full = metrics.horizontalAdvance(caption);
  if (full <= space || caption.isEmpty()) return caption;
  if (cut) *cut = true;
  const QString dots = QStringLiteral("...");
  // At least 1, because it is the divisor below and a narrow button could make it zero or
  // negative.
  const int forText = std::max(1, space - metrics.horizontalAdvance(dots));
  // A first guess in proportion to the room, then one character less at a time.
  const double ratio = double(full) / forText;
  // Example: 20 characters of 7 pixels are 140 wide; with 60 to fill, the guess is int(20 / 2.33)
  // + 1 = 9, and since 63 is too wide the loop ends at 8. It only shortens, so a low guess is not
  // extended.
  int length = std::clamp(int(caption.size() / ratio) + 1, 1, int(caption.size()));
  while (length > 1 && metrics.horizontalAdvance(caption.left(length)) > forText) --length;
  return caption.left(length) + dots;
}

// Places every button or hides it, so it must run after any change to the buttons, the sizes or
// the picture. The horizontal bar fills rows and shares the width out; the vertical bar is a
// single column. Both scroll by whole pages.
void TllTaskBar::LayoutButtons() {
  QList<TllTaskButton*> shown = m_buttons;
  const int n = int(shown.size());
  // The buttons and the scroll bar share what the picture leaves of the bar.
  QRect free = rect();
  const int room = PictureRoom();
  const bool pictureFirst = m_pictureAlign == paLeftTop;
  if (m_kind == lltbHorizontal) free.adjust(pictureFirst ? room : 0, 0, pictureFirst ? 0 : -room, 0);
  else free.adjust(0, pictureFirst ? room : 0, 0, pictureFirst ? 0 : -room);
  const int rows = std::max(1, (free.height() - kGap) / kRowHeight);
  if (m_kind == lltbHorizontal) {
    int space = free.width() - kGap;
    int perRow = n == 0 ? 1 : (n + rows - 1) / rows;
    // Example: 3 buttons in one row of a 300 pixel bar get 298 / 3 - 2 = 97 each; a single one
    // would get 296 and is clamped to 150.
    int buttonWidth = n == 0 ? m_maxButtonWidth : space / perRow - kGap;
    bool scroll = false;
    // Example: 20 buttons there would get 298 / 20 - 2 = 12, below the minimum of 22. The scroll
    // bar takes 18, 280 / 24 = 11 fit in the row, and (20 + 10) / 11 = 2 pages result.
    if (n > 0 && buttonWidth < m_minButtonWidth) {
      scroll = true;
      space -= kScrollBarSize + kGap;
      perRow = std::max(1, space / (m_minButtonWidth + kGap));
      buttonWidth = m_minButtonWidth;
    }
    buttonWidth = std::clamp(buttonWidth, m_minButtonWidth, m_maxButtonWidth);
    const int page = perRow * rows;
    const int pages = scroll ? (n + page - 1) / page : 1;
    // Without the block, setRange and setValue could emit valueChanged, whose handler calls this
    // method again.
    m_scrollBar->blockSignals(true);
    m_scrollBar->setRange(0, pages - 1);
    m_scrollBar->setPageStep(1);
    // Closing windows can leave the remembered page beyond the end; pages is at least 1, so the
    // result is not negative.
    if (m_firstShown > pages - 1) m_firstShown = pages - 1;
    m_scrollBar->setValue(m_firstShown);
    m_scrollBar->blockSignals(false);
    m_scrollBar->setVisible(scroll);
    if (scroll) m_scrollBar->setGeometry(free.right() - kScrollBarSize, 1, kScrollBarSize, height() - 2);
    const int first = scroll ? m_firstShown * page : 0;
    for (int i = 0; i < n; ++i) {
      TllTaskButton* b = shown[i];
      const int pos = i - first;
      if (pos < 0 || pos >= page) {
        b->hide();
        continue;
      }
      const int row = pos / perRow;
      const int col = pos % perRow;
      b->setGeometry(free.left() + kGap + col * (buttonWidth + kGap), kGap + row * kRowHeight, buttonWidth,
                     kButtonHeight);
      b->show();
    }
  } else {
    // Here rows is the number of buttons on a page. A bar 100 high holds (100 - 2) / 24 = 4, so 10
    // buttons make 3 pages and the last shows two.
    const bool scroll = n > rows;
    // The button width follows the bar's own width; the minimum and maximum widths play no part in
    // this layout.
    const int buttonWidth = std::max(1, width() - 2 * kGap - (scroll ? kScrollBarSize + kGap : 0));
    const int pages = scroll ? (n + rows - 1) / rows : 1;
    m_scrollBar->blockSignals(true);
    m_scrollBar->setRange(0, pages - 1);
    if (m_firstShown > pages - 1) m_firstShown = pages - 1;
    m_scrollBar->setValue(m_firstShown);
    m_scrollBar->blockSignals(false);
    m_scrollBar->setVisible(scroll);
    if (scroll)
      m_scrollBar->setGeometry(width() - kScrollBarSize - 1, free.top() + 1, kScrollBarSize, free.height() - 2);
    const int first = scroll ? m_firstShown * rows : 0;
    for (int i = 0; i < n; ++i) {
      TllTaskButton* b = shown[i];
      const int pos = i - first;
      if (pos < 0 || pos >= rows) {
        b->hide();
        continue;
      }
      b->setGeometry(kGap, free.top() + kGap + pos * kRowHeight, buttonWidth, kButtonHeight);
      b->show();
    }
  }
}

}  // namespace oxa::widgets
