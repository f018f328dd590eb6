#pragma once
// The settings of the automatic upload ("Innstillinger"): the developing program and whether it
// can be started, the raw extension, the three folders, the process string (edited in the batch
// insertion window's set-up-only mode) and, for a collection-object table, the media card and
// relation the pictures get (chosen in the "Velg" dialog). OK writes the fields back to the
// set-up and stores it on a session of its own, committed at once: never in the viewer's open
// transaction. The developing program is named as the user's register names it.

#include "oxa_viewers_uploadgui_export.h"
#include <QtWidgets/QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class TfrmCaptureOneProperties;
}

namespace oxa {

class IOxaMediaAutoOpplasting;
class TOxaMetaData_Table;

class OXA_VIEWERS_UPLOADGUI_EXPORT TfrmCaptureOneProperties : public QDialog {
  Q_OBJECT
 public:
  // The set-up must have at least one of its two tables.
  explicit TfrmCaptureOneProperties(IOxaMediaAutoOpplasting& oppsett, QWidget* parent = nullptr);
  ~TfrmCaptureOneProperties() override;

  // Shows the dialog modally; true unless cancelled, with the set-up written back and stored.
  static bool RedigerOppsett(IOxaMediaAutoOpplasting& oppsett, QWidget* parent = nullptr);

 private:
  void OppdaterProgramStatus();
  void VelgMappe(QLineEdit* field);
  void RedigerXML();
  void Endre();
  void SkrivTilbake();

  IOxaMediaAutoOpplasting& m_oppsett;
  std::unique_ptr<Ui::TfrmCaptureOneProperties> m_ui;
  TOxaMetaData_Table* m_mediakort = nullptr;
  int m_relasjon = 0;
};

// Lets the set-ups of the automatic upload show this dialog (RedigerOppsett). Called once by the
// packages that offer the automatic upload, when they start.
OXA_VIEWERS_UPLOADGUI_EXPORT void InitOXA_CaptureOneGUI();

}  // namespace oxa
