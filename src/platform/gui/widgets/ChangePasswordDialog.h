#pragma once
// The change-password dialog: old password, new password and its verification. The session makes
// the change; the dialog shows why one was refused and stays open for another try.

#include "oxa_platform_gui_export.h"
#include "db/AccessTexts.h"

#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QDialogButtonBox;

namespace oxa::db {
class Session;
}

namespace oxa::widgets {

class OXA_PLATFORM_GUI_EXPORT ChangePasswordDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ChangePasswordDialog(db::Session* session, QWidget* parent = nullptr);
  ~ChangePasswordDialog() override;

  bool execute();
  void applyTexts(const db::AccessTexts& texts);
  QString errorText() const;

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
