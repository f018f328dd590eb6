#pragma once
// The photo set-up as the user edits it: the tabs "Digital original" and "Analog original" of the
// picture insertion, each a section of controls that one photo version (TFotoOppsettDataObjekt)
// is read from and shown in, with the buttons that keep a set-up in a settings file. The insertion
// window and the automatic upload's settings place this frame and ask it for the process string.

#include "oxa_viewers_uploadgui_export.h"
#include "U_BildeInnlegging.h"

#include <QtWidgets/QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class QTabWidget;

namespace Ui {
class TfraBildeInnlegging_FotoOppsett;
}

namespace oxa {

class IOxaDBServices;

// The controls of one section. A section passes the controls it does not have as null; their
// fields are then left as they are.
struct TFotoOppsettSkjema {
  QComboBox* format = nullptr;  // editable: the text is the value
  QLineEdit* dato = nullptr;
  QComboBox* hardware = nullptr;  // editable
  QLineEdit* settings = nullptr;
  QLineEdit* software = nullptr;
  QLineEdit* samling = nullptr;
  QPushButton* person = nullptr;       // shows the person's name; the person is set by picking
  QComboBox* rolle = nullptr;          // item data: personrolle_id
  QCheckBox* erKopi = nullptr;         // the digital section only
  QComboBox* fargebilde = nullptr;     // "<Uspesifisert>", colour ("1"), black and white ("0")
  QComboBox* positiv = nullptr;        // "<Uspesifisert>", positive ("1"), negative ("0")
  QCheckBox* reflekskopi = nullptr;    // three states: grayed is unspecified
  QComboBox* basemateriale = nullptr;  // editable
};

// Reads the section's controls into the record (not the person).
void LesFraSkjema(TFotoOppsettDataObjekt& record, const TFotoOppsettSkjema& section);
// Shows the record in the section's controls. A colour or positive value other than empty, "1" or
// "0" raises "ukjent verdi: " and the value.
void VisISkjema(const TFotoOppsettDataObjekt& record, const TFotoOppsettSkjema& section);

class OXA_VIEWERS_UPLOADGUI_EXPORT TfraBildeInnlegging_FotoOppsett : public QWidget {
  Q_OBJECT
 public:
  // The services fill the value lists and look up persons; they must be given.
  explicit TfraBildeInnlegging_FotoOppsett(std::shared_ptr<IOxaDBServices> services, QWidget* parent = nullptr);
  ~TfraBildeInnlegging_FotoOppsett() override;

  TFotoOppsettDataObjekt& Digital() { return m_digital; }
  TFotoOppsettDataObjekt& Analog() { return m_analog; }
  TFotoOppsettSkjema DigitalSkjema() const;
  TFotoOppsettSkjema AnalogSkjema() const;

  // Reads both sections into their records and writes the process string's elements.
  void SkrivBildeElementer(IOxaManualXMLWriter& writer);
  QString LagXMLSkript();
  // Shows a process string or a settings file's text. The sections are cleared and shown empty
  // first, so a text that cannot be read leaves them empty.
  void LoadFormDataFromXML(const QString& text);
  // Shows both records: the analog section first, which refills its film formats.
  void VisSeksjoner();
  // The settings file under the name (".OXA_Settings" added to a name without extension); answers
  // the name used.
  QString LagreOppsettTilFil(const QString& fileName);
  void HentOppsettFraFil(const QString& fileName);

  // The tabs of the set-up; the window adds the initial-values tabs after the two sections.
  QTabWidget* Faner() const;

  // The person the user picked for a section, shown on its person button.
  void SetPerson(bool digital, int personId, const QString& name);

 Q_SIGNALS:
  // The person button of a section was pressed: the window offers its person search.
  void PersonRequested(bool digital);

 private:
  void FyllFilmformat();
  void VelgOgLagre();
  void VelgOgHent();

  std::shared_ptr<IOxaDBServices> m_services;
  std::unique_ptr<Ui::TfraBildeInnlegging_FotoOppsett> m_ui;
  TFotoOppsettDataObjekt m_digital;
  TFotoOppsettDataObjekt m_analog;
};

}  // namespace oxa
