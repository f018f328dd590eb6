#pragma once
// Message boxes and form helpers of the utility library, and the status reporter that shows
// progress in a progress bar and a status bar.

#include "oxa_foundation_gui_export.h"
#include "L1basis.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QString>

class QDialog;
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStatusBar>
class QWidget;

namespace oxa {

// Runs the dialog modally (or lets the responder of SetDialogResponder answer it) and returns its
// result.
OXA_FOUNDATION_GUI_EXPORT int ExecModalDialog(QDialog& dialog);

namespace L1misc {

// True unless one rectangle lies wholly right of, left of, above or below the other; touching
// edges (left() of one equal to right() of the other) count as overlap.
OXA_FOUNDATION_GUI_EXPORT bool RectsIntersect(const QRect& a, const QRect& b);
// Shows the form and, when it is minimised, restores it.
OXA_FOUNDATION_GUI_EXPORT void ShowAndRestoreForm(QWidget* form);
// Empties the text of every control (line edits, text edits, editable combo boxes, and any control
// with a writable "text" property).
OXA_FOUNDATION_GUI_EXPORT void ClearEdits(const QList<QWidget*>& controls);
// Yes true, No false; Cancel raises the silent abort.
OXA_FOUNDATION_GUI_EXPORT bool ConfirmYesNoCancel(const QString& text);
// An information box with OK.
OXA_FOUNDATION_GUI_EXPORT void ShowInformation(const QString& text);

}  // namespace L1misc

// A status reporter that also has a status-bar text.
class OXA_FOUNDATION_GUI_EXPORT TL1AbstractProgressBarStatusReporter : public TL1StatusReporter {
 public:
  virtual QString GetStatusBarText();
  virtual void SetStatusBarText(const QString& text);
};

// Progress in a progress bar and the message in a status bar; either may be absent.
class OXA_FOUNDATION_GUI_EXPORT TL1ProgressBarStatusReporter : public TL1AbstractProgressBarStatusReporter {
 public:
  explicit TL1ProgressBarStatusReporter(QProgressBar* progressBar = nullptr, QStatusBar* statusBar = nullptr);

  void SetPosition(int position) override;
  int GetPosition() override;
  void SetMessage(const QString& text) override;
  QString GetMessage() override;
  // The bar's maximum becomes count - 1; the status bar's text is saved and the message shown.
  void Start(int count) override;
  // The saved status-bar text comes back; the bar goes to 0.
  void Finish() override;
  // The status bar's first panel (its first label) when it has one, else its message.
  QString GetStatusBarText() override;
  // Writes the same place and lets the application paint it at once.
  void SetStatusBarText(const QString& text) override;

  QProgressBar* ProgressBar() const;
  void SetProgressBar(QProgressBar* bar);
  QStatusBar* StatusBar() const;
  void SetStatusBar(QStatusBar* bar);

 private:
  QPointer<QProgressBar> m_progressBar;
  QPointer<QStatusBar> m_statusBar;
  QString m_savedStatusBarText;
  QString m_message;
};

// The shared reporter, with neither control attached until someone attaches them; made by
// InitL1misc.
OXA_FOUNDATION_GUI_EXPORT TL1ProgressBarStatusReporter& SharedStatusReporter();
OXA_FOUNDATION_GUI_EXPORT void InitL1misc();
OXA_FOUNDATION_GUI_EXPORT void FinalizeL1misc();

}  // namespace oxa
