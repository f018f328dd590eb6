/*
 * Collects an old password, a new one and its repetition, and passes the change to the session
 * from accept, which Ok triggers. Control leaves the dialog as accepted once the two new entries
 * agree and the session has raised no DbError. Otherwise the reason is written to the error label,
 * focus moves to the field to retype and the event loop of exec goes on. The captions come from
 * the access texts, read at construction and replaceable through applyTexts.
 */
#include "widgets/ChangePasswordDialog.h"

#include "db/DbError.h"
#include "db/Session.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace oxa::widgets {

// The session may be null: accept then checks the verification and closes without changing
// anything.
ChangePasswordDialog::ChangePasswordDialog(db::Session* session, QWidget* parent)
    : QDialog(parent), m_session(session) {
  auto makeEdit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
  };
  m_oldLabel = new QLabel(this);
  m_newLabel = new QLabel(this);
  m_verifyLabel = new QLabel(this);
  m_old = makeEdit("oldPassword");
  m_new = makeEdit("newPassword");
  m_verify = makeEdit("verification");
  m_oldLabel->setBuddy(m_old);
  m_newLabel->setBuddy(m_new);
  m_verifyLabel->setBuddy(m_verify);
  m_error = new QLabel(this);
  m_error->setObjectName(QStringLiteral("error"));
  m_error->setWordWrap(true);
  m_error->setStyleSheet(QStringLiteral("color: #b00000"));
  m_error->hide();
  m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Bound to this class's accept, so Ok runs the checks before the dialog can close.
  connect(m_buttons, &QDialogButtonBox::accepted, this, &ChangePasswordDialog::accept);
  connect(m_buttons, &QDialogButtonBox::rejected, this, &ChangePasswordDialog::reject);

  auto* form = new QFormLayout;
  form->addRow(m_oldLabel, m_old);
  form->addRow(m_newLabel, m_new);
  form->addRow(m_verifyLabel, m_verify);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(m_error);
  layout->addWidget(m_buttons);
  applyTexts(db::currentAccessTexts());
  m_old->setFocus();
}

ChangePasswordDialog::~ChangePasswordDialog() = default;

void ChangePasswordDialog::applyTexts(const db::AccessTexts& t) {
  setWindowTitle(t.changePasswordCaption);
  m_oldLabel->setText(t.oldPasswordLabel);
  m_newLabel->setText(t.newPasswordLabel);
  m_verifyLabel->setText(t.verificationLabel);
  m_buttons->button(QDialogButtonBox::Ok)->setText(t.confirmButton);
  m_buttons->button(QDialogButtonBox::Cancel)->setText(t.cancelButton);
}

// Asks isHidden, the label's own flag, so a message is reported even while the dialog itself is
// not on screen.
QString ChangePasswordDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

bool ChangePasswordDialog::execute() { return exec() == QDialog::Accepted; }

void ChangePasswordDialog::accept() {
  m_error->hide();
  // Compared before the session is called, so a mistyped repetition never reaches the server. Only
  // the repetition is cleared; the other two entries stay.
  if (m_new->text() != m_verify->text()) {
    m_error->setText(db::currentAccessTexts().verificationFailed);
    m_error->show();
    m_verify->clear();
    m_verify->setFocus();
    return;
  }
  if (m_session) {
    try {
      m_session->changePassword(m_old->text(), m_new->text());
    } catch (const db::DbError& e) {
      m_error->setText(e.message());
      m_error->show();
      // An empty new password beside a filled old one points to the new field; in every other case
      // the old password is offered for retyping.
      QLineEdit* retype = m_new->text().isEmpty() && !m_old->text().isEmpty() ? m_new : m_old;
      retype->setFocus();
      retype->selectAll();
      return;
    }
  }
  QDialog::accept();
}

}  // namespace oxa::widgets
