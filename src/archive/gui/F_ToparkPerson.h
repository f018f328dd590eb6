#pragma once
// "Ny person": a new sender or receiver of the archive (a person or an institution), made through
// the archive package and committed on a session of its own at once, so that it neither waits for
// the document's next save nor commits anything the document's window has pending.
//
// For the document viewers: the person search's "Ny Person" calls VisToparkPerson with the window's
// services and the text searched for; a new id >= 0 is the person to put into the sender or
// receiver row (its name is then in navn), and the search dialog closes without taking a row.

#include "oxa_archive_gui_export.h"
#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TfrmToparkPerson;
}

namespace oxa {

class IOxaDBServices;

class OXA_ARCHIVE_GUI_EXPORT TfrmToparkPerson : public QDialog {
  Q_OBJECT
 public:
  // The services must be given; the person is made on a clone of their session.
  explicit TfrmToparkPerson(const std::shared_ptr<IOxaDBServices>& services, QWidget* parent = nullptr);
  ~TfrmToparkPerson() override;

  // The id of the person made by OK; -1 before.
  int NyID() const { return m_nyId; }
  // The name as stored (trimmed).
  QString Navn() const;

  // OK: makes and commits the person. A failure (no name, a database error) says why and leaves
  // the dialog open with what was typed.
  void accept() override;

  std::unique_ptr<Ui::TfrmToparkPerson> ui;

 private:
  std::shared_ptr<IOxaDBServices> m_services;
  int m_nyId = -1;
};

// Shows "Ny person" with "Navn" filled with navn. OK: answers the new person's id, committed, and
// navn becomes its trimmed name. "Avbryt" or closing the window raises the silent abort. The
// services must be given.
OXA_ARCHIVE_GUI_EXPORT int VisToparkPerson(const std::shared_ptr<IOxaDBServices>& services, QString& navn,
                                           QWidget* parent = nullptr);

}  // namespace oxa
