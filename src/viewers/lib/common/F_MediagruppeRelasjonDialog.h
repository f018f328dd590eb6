#pragma once
// The question "Velg relasjon": which relation role photographs linked to an object get. Normally
// the standard roles are offered; "Vis alle relasjonstyper" shows every role. A role that is not
// standard keeps every role shown while it is chosen.

#include "oxa_viewers_common_export.h"
#include "OXA_Basis.h"

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TfrmMediagruppeRelasjonDialog;
}

namespace oxa {

class IOxaDBServices;

// Shows the dialog modally, with the role of the id chosen when it is listed. Answers the chosen
// role's id (0 when OK was pressed with nothing chosen); Cancel raises the silent abort. The
// roles come from the program's list (GetMediagruppeRoller), whose load may raise.
OXA_VIEWERS_COMMON_EXPORT int VelgMediagruppeRelasjon(const std::shared_ptr<IOxaDBServices>& services,
                                                      int preselectedID, QWidget* parent = nullptr);

class TfrmMediagruppeRelasjonDialog : public QDialog {
  Q_OBJECT
 public:
  TfrmMediagruppeRelasjonDialog(const std::shared_ptr<IOxaDBServices>& services, int preselectedID,
                                QWidget* parent = nullptr);
  ~TfrmMediagruppeRelasjonDialog() override;

  // What the first showing does: every role when the chosen one is not standard (the box
  // checked), else the standard ones. VelgMediagruppeRelasjon calls it before the dialog shows.
  void FirstShowing();
  // The chosen item's id; 0 when none is chosen.
  int SelectedID() const;
  int PreselectedID() const { return m_preselectedID; }

 private:
  // Lists every role or the standard ones, keeping the chosen role chosen.
  void Fill(bool allRoles);
  void CheckBoxClicked();
  bool IsStandard(int id);

  std::unique_ptr<Ui::TfrmMediagruppeRelasjonDialog> ui;
  std::shared_ptr<IOxaDBServices> m_services;
  int m_preselectedID;
};

}  // namespace oxa
