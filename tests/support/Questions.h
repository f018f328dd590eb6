#pragma once
// An answerer for the program's questions in tests: what the test expects to be asked, and the
// user's answer to each.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QMessageBox>

#include <functional>

class QDialog;

namespace oxa::test {

// Answers the program's questions as the test declared them, in order: a question (a box with a
// choice, or one of the program's own question dialogs) must hold the words of the next one
// declared and gets its answer; one not declared fails the test with its text and is cancelled,
// and one declared but never put fails it when the answerer goes. A message (a box with one
// button) is acknowledged. The text of every box and question is noted. Another dialog is the
// test's own: `other` takes it (answering true); one it does not take fails the test and is closed.
class Questions {
 public:
  // The next question holds `words` (its whole text or a distinctive part) and gets `answer`.
  Questions& expect(const QString& words, QMessageBox::StandardButton answer);
  // ... and is answered with the button of that caption ("&Slett" or "Slett").
  Questions& expect(const QString& words, const QString& button);
  // Each of the next questions, in this order, with the same answer.
  Questions& expect(const QStringList& words, QMessageBox::StandardButton answer);
  // Answers the dialog as the installed answerer does (for a test's own responder).
  void answer(QDialog& dialog);
  void install();
  // The declared questions not put yet.
  QStringList pending() const;
  ~Questions();

  QStringList asked;  // every box's and question's text, in order
  std::function<bool(QDialog&)> other;

 private:
  struct Expected {
    QString words;
    QMessageBox::StandardButton standard = QMessageBox::NoButton;
    QString caption;
  };
  QList<Expected> m_expected;
};

}  // namespace oxa::test
