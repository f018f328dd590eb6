#pragma once
// "Stedvelger": places of the farm register (admsted1) added to a case in a document. The list
// is limited to the document's municipality or shows every place; it sorts by a click on a column
// and finds a row as the user types in it. "Legg til markert sted" (or a double click) hands the
// marked place to the client; the dialog stays open for more, and a place the client could not
// add is reported.
//
// For the document viewers: implement IStedVelgerKlient (add the place to the current case and
// commit it as the viewer saves such rows; answer false when there is no current case), and call
// VisStedVelger with the document's municipality (-1 when its folder has none), the window's
// services (working in the archive's schema) and the viewer as client.

#include "oxa_archive_gui_export.h"
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TfrmToparkStedVelger;
}

namespace oxa {

namespace db {
class DataSet;
}
class IOxaDBServices;

// What receives the picked places.
class IStedVelgerKlient {
 public:
  virtual ~IStedVelgerKlient() = default;
  // Adds the place; false when it could not be added (no current case). Errors may be raised.
  virtual bool LeggTilSted(int idSted) = 0;
};

class OXA_ARCHIVE_GUI_EXPORT TfrmToparkStedVelger : public QDialog {
  Q_OBJECT
 public:
  // The services and the client must be given; both must outlive the dialog.
  TfrmToparkStedVelger(const std::shared_ptr<IOxaDBServices>& services, IStedVelgerKlient* klient,
                       QWidget* parent = nullptr);
  ~TfrmToparkStedVelger() override;

  // Above 0 limits the list to that municipality; any other id shows every place. The same id as
  // now changes nothing.
  void SetKommune(int kommuneId);
  int Kommune() const { return m_kommune; }
  // The data set the grid shows now.
  db::DataSet* Steder() const;
  // Hands the marked place to the client (as "Legg til markert sted").
  void LeggTilMarkertSted();

  std::unique_ptr<Ui::TfrmToparkStedVelger> ui;

 private:
  void begrensTilKommune(int kommuneId);
  void visAlleSteder();
  void vis(db::DataSet* steder);

  std::shared_ptr<IOxaDBServices> m_services;
  IStedVelgerKlient* m_klient;
  int m_kommune = -2;  // none set yet
  db::DataSet* m_dsetSted;
  db::DataSet* m_dsetAlleSteder;
};

// Shows the place picker modally for the municipality, on the services' session.
OXA_ARCHIVE_GUI_EXPORT void VisStedVelger(int kommuneId, const std::shared_ptr<IOxaDBServices>& services,
                                          IStedVelgerKlient* klient, QWidget* parent = nullptr);

}  // namespace oxa
