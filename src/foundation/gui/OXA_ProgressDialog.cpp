#include "OXA_ProgressDialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <utility>

namespace oxa {

namespace {

constexpr int kMargin = 10;

bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TabletPress:
    case QEvent::TabletRelease: return true;
    default: return false;
  }
}

QWidget* mainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  return nullptr;
}

}  // namespace

TOxaProgressDialog::TOxaProgressDialog(QObject* owner) : QObject(owner), m_window(std::make_unique<QWidget>()) {
  m_window->setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  m_window->setObjectName(QStringLiteral("OxaProgressDialog"));
  m_window->resize(400, 100);

  m_label = new QLabel(m_window.get());
  m_label->setGeometry(kMargin, 10, m_window->width() - 2 * kMargin, 13);
  m_label->setTextFormat(Qt::PlainText);

  m_bar = new QProgressBar(m_window.get());
  m_bar->setGeometry(kMargin, m_label->geometry().bottom() + 1 + 10, m_window->width() - 2 * kMargin,
                     m_bar->sizeHint().height());
  m_bar->setRange(0, 100);
  m_bar->setValue(0);

  m_cancel = new QPushButton(QStringLiteral("&Cancel"), m_window.get());
  m_cancel->setAutoDefault(false);
  connect(m_cancel, &QPushButton::clicked, this, &TOxaProgressDialog::CancelClicked);
  LayoutWindow();

  qApp->installEventFilter(this);
}

TOxaProgressDialog::~TOxaProgressDialog() {
  if (qApp) qApp->removeEventFilter(this);
  CloseDeferred();
}

void TOxaProgressDialog::DeferClose(QObject* target) {
  // The close of a top-level widget comes through its window handle and then the widget: both
  // stand for the widget, which is closed once.
  if (auto* handle = qobject_cast<QWindow*>(target))
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowHandle() == handle) target = w;
  for (const QPointer<QObject>& pending : m_deferredCloses)
    if (pending == target) return;
  m_deferredCloses.emplace_back(target);
}

void TOxaProgressDialog::CloseDeferred() {
  // From the event loop, once the loop that touched the dialog has let go.
  for (const QPointer<QObject>& target : std::exchange(m_deferredCloses, {})) {
    if (!target) continue;
    QTimer::singleShot(0, target.data(), [target] {
      if (auto* widget = qobject_cast<QWidget*>(target.data())) widget->close();
      else if (auto* window = qobject_cast<QWindow*>(target.data())) window->close();
    });
  }
}

bool TOxaProgressDialog::InWindow(QObject* object) const {
  for (QObject* o = object; o; o = o->parent())
    if (o == m_window.get()) return true;
  // The window handle of a widget is no child of it.
  if (auto* handle = qobject_cast<QWindow*>(object)) return handle == m_window->windowHandle();
  return false;
}

void TOxaProgressDialog::LayoutWindow() {
  const int clientWidth = m_window->width();
  const int labelWidth = clientWidth - 2 * kMargin;
  m_label->setGeometry(kMargin, 10, labelWidth, 13);
  m_bar->setGeometry(kMargin, m_label->geometry().bottom() + 1 + 10, labelWidth, m_bar->height());

  QString plain = m_cancel->text();
  plain.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  const int textWidth = m_cancel->fontMetrics().horizontalAdvance(plain);
  const int buttonWidth = textWidth > 64 ? textWidth + 10 : 75;
  const int buttonHeight = m_cancel->sizeHint().height();
  const int buttonTop = m_bar->geometry().bottom() + 1 + 20;
  m_cancel->setGeometry((clientWidth - buttonWidth) / 2, buttonTop, buttonWidth, buttonHeight);

  const int bottom = m_cancel->isVisibleTo(m_window.get()) ? m_cancel->geometry().bottom() + 1
                                                           : m_bar->geometry().bottom() + 1;
  m_window->setFixedSize(clientWidth, bottom + 20);
}

void TOxaProgressDialog::Poll() {
  if (!m_window->isVisible() || !m_cancel->isVisible() || m_polling) return;
  m_polling = true;
  // Only the window's own events are for now: timers and the network wait for the loop to end,
  // and the filter below keeps what comes for other windows.
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
  m_polling = false;
}

bool TOxaProgressDialog::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (m_polling && !InWindow(watched)) {
    // A timer of another object fires again once the loop is over.
    if (type == QEvent::Timer) return true;
    if (type == QEvent::Close) {
      // The close of another window waits for the loop, whoever asked for it: a close() of the
      // program's comes through the window system as the user's does. It is done again by a
      // call, since a close event posted anew would be lost: a widget is hidden by close(), not
      // by its event.
      DeferClose(watched);
      event->ignore();
      return true;
    }
  }
  if (!isUserInput(type) || !m_window->isVisible()) return false;
  if (!InWindow(watched)) return m_polling;  // dropped while the loop runs
  // A key reaches the window's handle first and then the widget: it is looked at once, at the widget.
  if (type == QEvent::KeyPress && watched->isWidgetType() && m_cancel->isVisible() && m_cancel->isEnabled()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat()) return true;
    const QKeySequence hotKey = QKeySequence::mnemonic(m_cancel->text());
    const int hotKeyChar = hotKey.isEmpty() ? 0 : int(hotKey[0].key());
    const int pressed = key->key();
    if (pressed == Qt::Key_Escape || pressed == Qt::Key_Return || pressed == Qt::Key_Enter ||
        (hotKeyChar != 0 && pressed == hotKeyChar)) {
      m_cancel->click();
      return true;
    }
  }
  return false;
}

void TOxaProgressDialog::CancelClicked() {
  if (OnCancel) OnCancel(this);
}

int TOxaProgressDialog::Position() {
  Poll();
  return m_bar->value();
}
void TOxaProgressDialog::SetPosition(int value) {
  Poll();
  m_bar->setValue(value);
}
int TOxaProgressDialog::Min() {
  Poll();
  return m_bar->minimum();
}
void TOxaProgressDialog::SetMin(int value) {
  Poll();
  m_bar->setMinimum(value);
}
int TOxaProgressDialog::Max() {
  Poll();
  return m_bar->maximum();
}
void TOxaProgressDialog::SetMax(int value) {
  Poll();
  m_bar->setMaximum(value);
}
bool TOxaProgressDialog::Smooth() {
  Poll();
  return m_smooth;
}
void TOxaProgressDialog::SetSmooth(bool value) {
  Poll();
  // Qt's bars are always drawn smoothly; the value is kept for the caller.
  m_smooth = value;
}
int TOxaProgressDialog::Step() {
  Poll();
  return m_step;
}
void TOxaProgressDialog::SetStep(int value) {
  Poll();
  m_step = value;
}
QString TOxaProgressDialog::Caption() {
  Poll();
  return m_window->windowTitle();
}
void TOxaProgressDialog::SetCaption(const QString& value) {
  Poll();
  m_window->setWindowTitle(value);
}
QString TOxaProgressDialog::Message() {
  Poll();
  return m_label->text();
}
void TOxaProgressDialog::SetMessage(const QString& value) {
  Poll();
  m_label->setText(value);
  m_label->repaint();
}
int TOxaProgressDialog::Width() {
  Poll();
  return m_window->width();
}
void TOxaProgressDialog::SetWidth(int value) {
  Poll();
  m_window->setFixedWidth(value);
  LayoutWindow();
}
bool TOxaProgressDialog::Visible() {
  Poll();
  return m_window->isVisible();
}
void TOxaProgressDialog::SetVisible(bool value) {
  Poll();
  if (value && !m_window->isVisible()) {
    const QRect area = mainWindow() ? mainWindow()->frameGeometry()
                                    : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                                        : QRect());
    m_window->move(area.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
  }
  m_window->setVisible(value);
  m_label->setVisible(value);
  if (!value) CloseDeferred();
  if (value) m_window->repaint();
  if (!value)
    if (QWidget* grabber = QWidget::mouseGrabber(); grabber && InWindow(grabber)) grabber->releaseMouse();
}
bool TOxaProgressDialog::CancelEnabled() const {
  return m_cancel->isVisibleTo(m_window.get()) && m_cancel->isEnabled();
}
void TOxaProgressDialog::SetCancelEnabled(bool value) {
  m_cancel->setVisible(value);
  m_cancel->setEnabled(value);
  LayoutWindow();
}
QString TOxaProgressDialog::CancelCaption() {
  Poll();
  return m_cancel->text();
}
void TOxaProgressDialog::SetCancelCaption(const QString& value) {
  Poll();
  m_cancel->setText(value);
  LayoutWindow();
}
void TOxaProgressDialog::StepBy(int delta) {
  Poll();
  m_bar->setValue(m_bar->value() + delta);
}

}  // namespace oxa
