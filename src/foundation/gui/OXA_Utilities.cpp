#include "OXA_Utilities.h"

#include "L1DebugWindow.h"
#include "OXA_Basis.h"

#include <QtCore/QEventLoop>
#include <cctype>
#include <QtCore/QScopeGuard>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace oxa::OXA_Utilities {

namespace {

// Watches the window's events while DragDetectPlus waits.
class DragWatcher : public QObject {
 public:
  DragWatcher(QWidget* window, const QRect& area, QEventLoop& loop) : m_window(window), m_area(area), m_loop(loop) {}

  bool result = false;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (m_done) return false;
    switch (event->type()) {
      case QEvent::MouseMove:
        if (watched != m_window) return false;
        if (!m_area.contains(static_cast<QMouseEvent*>(event)->globalPosition().toPoint())) finish(true);
        // Moves inside the drag distance are swallowed, the one that leaves it ends the wait.
        return true;
      case QEvent::MouseButtonRelease: {
        if (watched != m_window) return false;
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton) finish(false);
        return false;  // the release is handled as usual
      }
      case QEvent::UngrabMouse:
      case QEvent::WindowDeactivate:
        // The counterpart of a cancelled mouse mode: something else took the mouse or the window.
        if (watched == m_window || watched == m_window->window()) finish(false);
        return false;
      case QEvent::Quit: finish(false); return false;
      default: return false;
    }
  }

 private:
  void finish(bool value) {
    m_done = true;
    result = value;
    m_loop.quit();
  }

  QWidget* m_window;
  QRect m_area;
  QEventLoop& m_loop;
  bool m_done = false;
};

}  // namespace

bool DragDetectPlus(QWidget* window, const QPoint& point) {
  OXA_ASSERT(window != nullptr);
  const QPoint centre = window->mapToGlobal(point);
  const int distance = QApplication::startDragDistance();
  const QRect area(centre.x() - distance, centre.y() - distance, 2 * distance, 2 * distance);

  QEventLoop loop;
  DragWatcher watcher(window, area, loop);
  window->grabMouse();
  DebugWindow().Print(QStringLiteral("DragDetectPlus start"));
  qApp->installEventFilter(&watcher);
  const auto end = qScopeGuard([&] {
    qApp->removeEventFilter(&watcher);
    window->releaseMouse();
    DebugWindow().Print(QStringLiteral("DragDetectPlus end"));
  });
  loop.exec();
  return watcher.result;
}

void LoadBitmapFromHex(const QString& hexText, QImage& bitmap) {
  DebugWindow().Print(hexText);
  QByteArray bytes;
  bytes.reserve(hexText.size() / 2);
  for (int i = 0; i + 1 < hexText.size(); i += 2) {
    const QString pair = hexText.mid(i, 2);
    bool ok = false;
    const uint value = pair.toUInt(&ok, 16);
    // toUInt would take a sign or a blank; a byte is two hexadecimal digits.
    if (!ok || !isxdigit(pair[0].toLatin1()) || !isxdigit(pair[1].toLatin1()))
      throw Exception(QStringLiteral("'$%1' is not a valid integer value").arg(pair));
    bytes.append(char(value));
  }
  QImage loaded;
  if (!loaded.loadFromData(bytes, "BMP")) throw Exception(QStringLiteral("Bitmap image is not valid"));
  bitmap = loaded;
}

}  // namespace oxa::OXA_Utilities
