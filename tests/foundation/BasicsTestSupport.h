#pragma once
// What the tests of the utility library and the framework basics share: the modules started as the
// program starts them, the user's settings in a folder of the test's own, and a responder that
// answers dialogs by their button captions and records what they showed.

#include "L1basis.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <functional>
#include <ostream>

// Readable values in the tests' failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']'; }

namespace oxa::test {

// What one answered dialog looked like.
struct SeenDialog {
  QString className;
  QString title;
  QString text;             // the message label's (or message box's) text
  QStringList buttons;      // captions, in order
  QString defaultButton;    // caption of the default button, empty when none
  bool hasIcon = false;
  bool hasCheckBox = false;
  QSize size;
};

// Answers every dialog by pressing the button with the caption (and ticking its check box first
// when tick is set), and records it.
class DialogAnswerer {
 public:
  explicit DialogAnswerer(QString button, bool tick = false);
  ~DialogAnswerer();
  void answerWith(QString button, bool tick = false);
  const QList<SeenDialog>& seen() const { return m_seen; }
  int count() const { return int(m_seen.size()); }

 private:
  QString m_button;
  bool m_tick;
  QList<SeenDialog> m_seen;
};

// Describes a dialog as the answerer records it.
SeenDialog describe(QDialog& dialog);

}  // namespace oxa::test
