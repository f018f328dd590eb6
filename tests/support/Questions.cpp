/*
 * Plays the user for dialogs that come up during a test. The test queues its answers with expect
 * and calls install; from then on each dialog handed to answer is compared with the front of the
 * queue only, so questions must come in the order they were queued. Mismatches are recorded as
 * GoogleTest failures instead of thrown, and the dialog is still dismissed so that the program can
 * go on.
 */
#include "Questions.h"

#include "L1basis.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace oxa::test {

// The empty caption marks an answer to be looked up as a standard button, which only a QMessageBox
// can offer.
Questions& Questions::expect(const QString& words, QMessageBox::StandardButton answer) {
  m_expected.append({words, answer, {}});
  return *this;
}

Questions& Questions::expect(const QString& words, const QString& button) {
  m_expected.append({words, QMessageBox::NoButton, button});
  return *this;
}

// Queues one question per entry, so two words stand for two dialogs with the same answer.
Questions& Questions::expect(const QStringList& words, QMessageBox::StandardButton answer) {
  for (const QString& w : words) expect(w, answer);
  return *this;
}

namespace {

QString withoutMnemonic(QString caption) { return caption.remove(u'&'); }

}  // namespace

void Questions::answer(QDialog& dialog) {
  // A box, or the program's own question dialog: its text in the label "Message", a row of buttons.
  auto* box = qobject_cast<QMessageBox*>(&dialog);
  auto* message = box ? nullptr : dialog.findChild<QLabel*>(QStringLiteral("Message"));
  if (!box && !message) {
    if (other && other(dialog)) return;
    ADD_FAILURE() << "a dialog the test did not expect: \"" << dialog.windowTitle().toStdString() << "\" ("
                  << dialog.metaObject()->className() << ")";
    dialog.reject();
    return;
  }
  const QString text = box ? box->text() : message->text();
  const QList<QAbstractButton*> buttons = box ? box->buttons()
                                              : QList<QAbstractButton*>(dialog.findChildren<QAbstractButton*>());
  asked << text;
  // This uses up no expectation: one queued for a plain message would stay pending and fail at the
  // end.
  if (buttons.size() <= 1) {
    // A message: the user reads it and presses its one button.
    if (!buttons.isEmpty()) buttons.first()->click();
    else dialog.reject();
    return;
  }
  // Part of the text is enough: "Delete" fits "Delete 3 rows?". On a mismatch the entry stays at
  // the front.
  if (m_expected.isEmpty() || !text.contains(m_expected.first().words)) {
    ADD_FAILURE() << "a question the test did not expect: \"" << text.toStdString() << "\""
                  << (m_expected.isEmpty()
                          ? std::string()
                          : "; the next expected holds \"" + m_expected.first().words.toStdString() + "\"");
    // The answer that changes least.
    if (QAbstractButton* cancel = box ? box->button(QMessageBox::Cancel) : nullptr) cancel->click();
    else if (QAbstractButton* no = box ? box->button(QMessageBox::No) : nullptr) no->click();
    else dialog.reject();
    return;
  }
  // Taken off before the click, so a dialog opened by that click meets the next entry.
  const Expected expected = m_expected.takeFirst();
  QAbstractButton* chosen = nullptr;
  if (expected.caption.isEmpty()) {
    if (box) chosen = box->button(expected.standard);
  } else {
    for (QAbstractButton* b : buttons)
      if (withoutMnemonic(b->text()) == withoutMnemonic(expected.caption)) chosen = b;
  }
  if (!chosen) {
    ADD_FAILURE() << "the question \"" << text.toStdString() << "\" offers no button "
                  << (expected.caption.isEmpty() ? std::to_string(int(expected.standard))
                                                 : expected.caption.toStdString());
    dialog.reject();
    return;
  }
  chosen->click();
}

void Questions::install() {
  // The responder keeps a pointer to this object, which must therefore not move while installed.
  SetDialogResponder([this](QDialog& dialog) { answer(dialog); });
}

QStringList Questions::pending() const {
  QStringList words;
  for (const Expected& e : m_expected) words << e.words;
  return words;
}

Questions::~Questions() {
  SetDialogResponder({});
  for (const Expected& e : m_expected)
    ADD_FAILURE() << "an expected question was not put: \"" << e.words.toStdString() << "\"";
}

}  // namespace oxa::test
