#pragma once
// A progress window for long loops that run on the GUI thread without giving the event loop a
// turn (copying files, say): a message line, a progress bar and a cancel button in a small
// stay-on-top window. Every time the loop touches one of the dialog's properties (or steps it),
// the dialog lets the events of its own window through: a click on the cancel button, or Esc,
// Enter or the button's hot key in the window, raises OnCancel. Input meant for other windows is
// dropped meanwhile, so they run no commands in the middle of the loop; timers and the closing of
// other windows wait until the loop is over.
//
// Use: set Caption, Message, Min and Max, then Visible; update Position or call StepBy in the
// loop and stop when OnCancel has been raised; finally set Visible false.

#include "oxa_foundation_gui_export.h"
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace oxa {

class OXA_FOUNDATION_GUI_EXPORT TOxaProgressDialog : public QObject {
  Q_OBJECT
 public:
  explicit TOxaProgressDialog(QObject* owner = nullptr);
  ~TOxaProgressDialog() override;

  int Position();
  void SetPosition(int value);
  int Min();
  void SetMin(int value);
  int Max();
  void SetMax(int value);
  bool Smooth();
  void SetSmooth(bool value);
  int Step();
  void SetStep(int value);
  QString Caption();
  void SetCaption(const QString& value);
  QString Message();
  void SetMessage(const QString& value);
  int Width();
  void SetWidth(int value);
  bool Visible();
  void SetVisible(bool value);
  // The cancel button visible and enabled; no cancel is looked for without it.
  bool CancelEnabled() const;
  void SetCancelEnabled(bool value);
  QString CancelCaption();
  void SetCancelCaption(const QString& value);
  void StepBy(int delta);

  // Raised with the dialog when the user cancels.
  std::function<void(TOxaProgressDialog*)> OnCancel;

  // The window and its controls, for placing and looking at them.
  QWidget* Window() const { return m_window.get(); }
  QPushButton* CancelButton() const { return m_cancel; }
  QProgressBar* ProgressBar() const { return m_bar; }
  QLabel* MessageLabel() const { return m_label; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Lets the window's own events through while the loop runs; see the header comment.
  void Poll();
  void LayoutWindow();
  bool InWindow(QObject* object) const;
  void CancelClicked();
  // Closes, after the loop, the windows the program asked to close while it ran.
  void DeferClose(QObject* target);
  void CloseDeferred();

  std::unique_ptr<QWidget> m_window;
  QLabel* m_label = nullptr;
  QProgressBar* m_bar = nullptr;
  QPushButton* m_cancel = nullptr;
  bool m_polling = false;
  std::vector<QPointer<QObject>> m_deferredCloses;
  bool m_smooth = true;
  int m_step = 10;
};

}  // namespace oxa
