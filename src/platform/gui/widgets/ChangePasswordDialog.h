#pragma once
// The change-password dialog: old password, new password and its verification.

#include "db/AccessTexts.h"
#include "db/Session.h"

#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QDialogButtonBox;

namespace oxa::widgets {

class ChangePasswordDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ChangePasswordDialog(db::Session* session, QWidget* parent = nullptr);
  ~ChangePasswordDialog() override;

  bool execute();
  void applyTexts(const db::AccessTexts& texts);
  QString errorText() const;

  // Changes the password of the session's user. The old password is proved to the server by a
  // connection of its own, which also keeps the change out of the session's open transaction.
  // Only the password's encrypted form travels in the statement. Raises DbError.
  static void changePassword(db::Session& session, const QString& oldPassword, const QString& newPassword);

 public Q_SLOTS:
  void accept() override;

 private:
  db::Session* m_session;
  QLabel* m_oldLabel;
  QLabel* m_newLabel;
  QLabel* m_verifyLabel;
  QLineEdit* m_old;
  QLineEdit* m_new;
  QLineEdit* m_verify;
  QLabel* m_error;
  QDialogButtonBox* m_buttons;
};

}  // namespace oxa::widgets
