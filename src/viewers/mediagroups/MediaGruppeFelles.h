#pragma once
// What the two media-group frames share: the data sets on the window's session, and the
// controller that picks the person of a row of a person grid through the search dialog.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <exception>
#include <memory>

namespace oxa {

namespace db {
class DataSet;
class Session;
}  // namespace db
namespace widgets {
class DataGrid;
}

class IOxaDBServices;
enum class TCloseAction;

// The person universe the person searches keep to.
class IPersonuniversProvider {
 public:
  virtual ~IPersonuniversProvider() = default;
  // Raises "Må ha mediagruppe for denne operasjonen" without a current photograph.
  virtual QVariant GetPersonuniversFormgruppe() = 0;
};

// The session of the services (database services of the access layer).
db::Session* MediagruppeSession(IOxaDBServices& services);
// The text of an error as the user reads it.
QString MediagruppeFeiltekst(const std::exception& e);
// A data set of the frame, whose changes wait in the session's transaction for a save.
db::DataSet* LagMediagruppeDataSet(QObject* owner, const QString& name, const QString& sql);

// The persons of a photograph's recordings and versions, the version itself, everybody who took
// part in the photograph, and the person roles: the frames' own data sets (owned by owner), with
// their parameters declared and the role names as lookups; the masters are the frame's.
struct TMediagruppePersonData {
  db::DataSet* opptakPerson = nullptr;       // :OPPTAKS_ID
  db::DataSet* mediaObjekt = nullptr;        // :MEDIA_OBJEKT_ID
  db::DataSet* mediaObjektPerson = nullptr;  // :MEDIA_OBJEKT_ID
  db::DataSet* mediagruppePerson = nullptr;  // :MEDIAGRUPPE_ENHETS_ID, read-only
  db::DataSet* roller = nullptr;             // read-only
};
TMediagruppePersonData LagMediagruppePersonData(QObject* owner);
// A grid of persons: their names and roles.
void SettOppPersonGrid(widgets::DataGrid* grid, db::DataSet* persons);

// Asks "Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?" when the owner's data
// sets or the session's transaction hold anything: "Ja" posts and commits, "Nei" cancels the
// owner's edits and rolls the transaction back (nothing of it may be committed later by another
// action), "Avbryt" raises the silent abort. True when something was saved or discarded.
bool SpoerOmLagring(IOxaDBServices& services, QObject* owner);
// The same when the window closes: "Avbryt", or a save that fails (said to the user), keeps the
// window open.
void SpoerOmLagringVedLukking(IOxaDBServices* services, QObject* owner, TCloseAction& action);

// The other rows a photograph is linked to than the one named (none: -1, -1), as "table row",
// for the question before it is deleted.
QStringList MediagruppeAndreKoblinger(IOxaDBServices& services, qint64 enhet, int tabellID, qint64 radID);

// Lets the user pick the person of a row of a person grid through the search dialog: a double
// click on the name picks another for the row, Pick(true) one for a new row. The typed text is
// bound into the search, the user's own wildcards kept; "Ny Person" adds one to the register on
// the window's session.
class TOxaPersonGridDatasetAndSearchDialogController : public QObject {
 public:
  TOxaPersonGridDatasetAndSearchDialogController(std::shared_ptr<IOxaDBServices> services, widgets::DataGrid* grid,
                                                 IPersonuniversProvider* univers, const QString& nameField,
                                                 const QString& personIdField, db::DataSet* dataSet,
                                                 const QString& masterVariable, QObject* parent);
  ~TOxaPersonGridDatasetAndSearchDialogController() override;

  // Picks a person for the current row, or with newRow for a new one.
  void Pick(bool newRow);
  // Takes the current row's person away; the removal waits for the save.
  void Remove();

 private:
  void write(bool newRow, const QVariant& id, const QString& name);

  std::shared_ptr<IOxaDBServices> m_services;
  widgets::DataGrid* m_grid;
  IPersonuniversProvider* m_univers;
  QString m_nameField;
  QString m_personIdField;
  db::DataSet* m_ds;
  QString m_masterVariable;
  QMetaObject::Connection m_connection;
};

}  // namespace oxa
