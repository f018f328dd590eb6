/*
 * Runs modal dialogs through one common function, offers small helpers for forms and edit
 * controls, and reports progress in a progress bar and a status bar. ExecModalDialog is the point
 * where an installed responder can answer in the user's place. The reporter takes its message
 * first, shows it at Start, moves with SetPosition and puts the old status text back at Finish.
 * Its controls are held by guarded pointers, so a destroyed bar is treated like one that was not
 * attached.
 */
#include "L1misc.h"

#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"
#include "widgets/FileDialogFolders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaProperty>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTextEdit>

namespace oxa {

int ExecModalDialog(QDialog& dialog) {
  // A file dialog opens in the folder of its purpose, whoever answers it.
  if (auto* files = qobject_cast<QFileDialog*>(&dialog)) widgets::PrepareFileDialog(*files);
  const DialogResponder responder = GetDialogResponder();
  if (!responder) return dialog.exec();
  // Cleared first, so a responder that sets no result leaves 0, the same value as
  // QDialog::Rejected.
  dialog.setResult(0);
  responder(dialog);
  return dialog.result();
}

namespace {
std::unique_ptr<TL1ProgressBarStatusReporter> g_sharedReporter;
}

namespace L1misc {

// QRect::right() is left + width - 1: a rectangle 10 wide at x = 0 ends at 9, so on the x axis a
// neighbour starting at 9 overlaps it and one starting at 10 does not.
bool RectsIntersect(const QRect& a, const QRect& b) {
  return !(a.left() > b.right() || a.right() < b.left() || a.top() > b.bottom() || a.bottom() < b.top());
}

void ShowAndRestoreForm(QWidget* form) {
  if (!form) return;
  form->show();
  if (form->isMinimized()) form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
}

// Null entries are skipped. A combo box that is not editable loses its selection instead of its
// text.
void ClearEdits(const QList<QWidget*>& controls) {
  for (QWidget* w : controls) {
    if (!w) continue;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->clear();
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
      t->clear();
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
      p->clear();
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      if (c->isEditable()) c->clearEditText();
      else c->setCurrentIndex(-1);
    } else {
      // The last resort for other widgets goes by property, so a label or a push button in the
      // list loses its caption too.
      const int index = w->metaObject()->indexOfProperty("text");
      if (index >= 0 && w->metaObject()->property(index).isWritable()) w->setProperty("text", QString());
    }
  }
}

bool ConfirmYesNoCancel(const QString& text) { return oxa::ConfirmYesNoCancel(text); }

void ShowInformation(const QString& text) {
  QMessageBox box(QMessageBox::Information, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  // Left to itself the box guesses the format, and text that looks like HTML would be shown as
  // markup.
  box.setTextFormat(Qt::PlainText);
  ExecModalDialog(box);
}

}  // namespace L1misc

QString TL1AbstractProgressBarStatusReporter::GetStatusBarText() { return {}; }
void TL1AbstractProgressBarStatusReporter::SetStatusBarText(const QString&) {}

TL1ProgressBarStatusReporter::TL1ProgressBarStatusReporter(QProgressBar* progressBar, QStatusBar* statusBar)
    : m_progressBar(progressBar), m_statusBar(statusBar) {}

void TL1ProgressBarStatusReporter::SetPosition(int position) {
  if (m_progressBar) m_progressBar->setValue(position);
}

QProgressBar* TL1ProgressBarStatusReporter::ProgressBar() const { return m_progressBar; }
void TL1ProgressBarStatusReporter::SetProgressBar(QProgressBar* bar) { m_progressBar = bar; }
QStatusBar* TL1ProgressBarStatusReporter::StatusBar() const { return m_statusBar; }
void TL1ProgressBarStatusReporter::SetStatusBar(QStatusBar* bar) { m_statusBar = bar; }

int TL1ProgressBarStatusReporter::GetPosition() { return m_progressBar ? m_progressBar->value() : 0; }

void TL1ProgressBarStatusReporter::SetMessage(const QString& text) { m_message = text; }

QString TL1ProgressBarStatusReporter::GetMessage() { return m_message; }

// Positions count from 0: with count 10 the maximum is 9, so the last step fills the bar.
// SetMessage must come before this call, since it only stores the text. There is room for one
// saved text, so each Start needs its Finish before the next Start.
void TL1ProgressBarStatusReporter::Start(int count) {
  if (m_progressBar) m_progressBar->setMaximum(count - 1);
  m_savedStatusBarText = GetStatusBarText();
  SetStatusBarText(m_message);
}

void TL1ProgressBarStatusReporter::Finish() {
  SetStatusBarText(m_savedStatusBarText);
  SetPosition(0);
}

namespace {
// Null when no label is a direct child of the bar; labels deeper inside other widgets do not
// count.
QLabel* firstPanel(QStatusBar* bar) { return bar->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly); }
}  // namespace

QString TL1ProgressBarStatusReporter::GetStatusBarText() {
  if (!m_statusBar) return {};
  if (QLabel* panel = firstPanel(m_statusBar)) return panel->text();
  return m_statusBar->currentMessage();
}

void TL1ProgressBarStatusReporter::SetStatusBarText(const QString& text) {
  if (!m_statusBar) return;
  if (QLabel* panel = firstPanel(m_statusBar)) panel->setText(text);
  else if (text.isEmpty()) m_statusBar->clearMessage();
  else m_statusBar->showMessage(text);
  // Handles all waiting events, clicks included, so other slots may run before this returns. Start
  // and Finish come through here as well when a status bar is attached.
  QCoreApplication::processEvents();
}

TL1ProgressBarStatusReporter& SharedStatusReporter() {
  if (!g_sharedReporter) g_sharedReporter = std::make_unique<TL1ProgressBarStatusReporter>();
  return *g_sharedReporter;
}

// Replaces an existing reporter, and with it the controls attached to it.
void InitL1misc() { g_sharedReporter = std::make_unique<TL1ProgressBarStatusReporter>(); }

void FinalizeL1misc() { g_sharedReporter.reset(); }

}  // namespace oxa
