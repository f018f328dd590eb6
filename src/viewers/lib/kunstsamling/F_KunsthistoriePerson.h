#pragma once
// "Ny person": a person or organisation of the art history added to the PERSON table of a
// schema. The row is inserted in the caller's transaction and saved with the caller's next
// commit; a failed insert is undone alone, the caller's pending work kept.

#include "oxa_viewers_kunstsamling_export.h"
#include "MediaGruppeFelles.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmKunsthistoriePerson;
}

namespace oxa {

class IOxaDBServices;

class TfrmKunsthistoriePerson : public QDialog {
  Q_OBJECT
 public:
  // schema: the schema of the viewer's tables (checked as a plain name).
  TfrmKunsthistoriePerson(QWidget* parent, std::shared_ptr<IOxaDBServices> services, const QString& schema,
                          const QString& name, bool withComment);
  ~TfrmKunsthistoriePerson() override;

  // The id of the inserted person; 0 before OK succeeded.
  int PersonId() const { return m_personId; }
  QString Name() const;

  void accept() override;

 private:
  void InsertNyPerson();

  std::unique_ptr<Ui::TfrmKunsthistoriePerson> ui;
  std::shared_ptr<IOxaDBServices> m_services;
  QString m_schema;
  bool m_withComment;
  int m_personId = 0;
};

// Shows the dialog. OK: the new person's id, and name becomes the text of "Navn". Cancel raises
// the silent abort. A failed insert is reported in the dialog, which stays open.
int ShowNyPerson(QWidget* parent, const std::shared_ptr<IOxaDBServices>& services, const QString& schema, QString& name,
                 bool withComment);

// The search for the person of a work's person row, "Legg til person tilknyttet verket", over the
// persons of the schema with their land and period; its "Ny Person" runs the dialog above (with
// or without its comment panel). The services are the viewer's at the time of each search.
OXA_VIEWERS_KUNSTSAMLING_EXPORT TPersonSoekOppsett KunsthistoriePersonSoek(
    std::function<std::shared_ptr<IOxaDBServices>()> services, const QString& schema, bool withComment);

// The land code of the current person row's land into the classification's LANDSKODE when it has
// none (the classification put into editing first); true when a code was written.
OXA_VIEWERS_KUNSTSAMLING_EXPORT bool FyllLandskodeFraPerson(IOxaDBServices& services, const QString& schema,
                                                            db::DataSet* persons, db::DataSet* klassifikasjon);

}  // namespace oxa
