#pragma once
// What the two media-group frames share: the data sets on the window's session, and the
// controller that picks the person of a row of a person grid through the search dialog.

#include "oxa_viewers_mediagroups_export.h"
#include "ViewerFelles.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QStringList>

#include <exception>
#include <functional>
#include <memory>

class QAbstractItemView;
class QModelIndex;
class QStyledItemDelegate;
class QWidget;

namespace oxa {

namespace db {
class DataSet;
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

// The other rows a photograph is linked to than the one named (none: -1, -1), as "table row",
// for the question before it is deleted.
QStringList MediagruppeAndreKoblinger(IOxaDBServices& services, qint64 enhet, int tabellID, qint64 radID);

class TOxaSearchDialog;

// Back to a widget after a window of its own (a search) has closed: its window is activated and
// the widget has the focus once the activation has arrived, without running events here.
void ReturnFocusTo(QWidget* target);

// A person row is posted only with both its person and, where the rows have one, its role:
// "Du må fylle ut både person og rolle før du kan lagre posten." otherwise, before the server is
// asked.
OXA_VIEWERS_MEDIAGROUPS_EXPORT void KrevPersonOgRolle(db::DataSet* persons);
// Edits a lookup cell (a role) as a drop-down of the lookup's texts (textField of lookup).
OXA_VIEWERS_MEDIAGROUPS_EXPORT QStyledItemDelegate* LagOppslagsDelegat(QObject* parent, db::DataSet* lookup,
                                                                       const QString& textField);

// Lets the user pick the person of a row of a person grid through the search dialog: a double
// click on the name picks another for the row, Pick(true) one for a new row, and, once switched
// on, what is typed into the name cell is the search's text when the cell is left (the name is
// the person's, never typed). The typed text is bound into the search, the user's own wildcards
// kept; "Ny Person" adds one to the register on the window's session. A pick that cannot be
// written says why and leaves the row as it was.
class OXA_VIEWERS_MEDIAGROUPS_EXPORT TOxaPersonGridDatasetAndSearchDialogController : public QObject {
 public:
  // The media groups' persons: the universe's persons of FELLES__PERSON.
  TOxaPersonGridDatasetAndSearchDialogController(std::shared_ptr<IOxaDBServices> services, widgets::DataGrid* grid,
                                                 IPersonuniversProvider* univers, const QString& nameField,
                                                 const QString& personIdField, db::DataSet* dataSet,
                                                 const QString& masterVariable, QObject* parent);
  // A grid of the program's own with the search as set up; the services are the viewer's at the
  // time of each pick.
  TOxaPersonGridDatasetAndSearchDialogController(std::function<std::shared_ptr<IOxaDBServices>()> services,
                                                 widgets::DataGrid* grid, TPersonSoekOppsett search,
                                                 const QString& nameField, const QString& personIdField,
                                                 db::DataSet* dataSet, QObject* parent);
  // A table view over the data set's model (a row is a record).
  TOxaPersonGridDatasetAndSearchDialogController(std::function<std::shared_ptr<IOxaDBServices>()> services,
                                                 QAbstractItemView* view,
                                                 std::function<QString(int column)> fieldOfColumn,
                                                 TPersonSoekOppsett search, const QString& nameField,
                                                 const QString& personIdField, db::DataSet* dataSet, QObject* parent);
  ~TOxaPersonGridDatasetAndSearchDialogController() override;

  // Picks a person for the current row, or with newRow for a new one.
  void Pick(bool newRow);
  // The same, the search starting from text. True when a person was written into the row.
  bool PickFrom(const QString& text, bool newRow);
  // Takes the current row's person away; the removal waits for the save.
  void Remove();
  // What is typed into the name cell searches, once the cell is left.
  void SetNameCellSearch(bool on);
  // After a person was written into the row (the land code of the art works follows it).
  std::function<void()> OnPicked;
  // Runs a pick started from the grid (a double click, a name typed); by default errors are told.
  std::function<void(const std::function<void()>&)> Runner;

 private:
  void connectView();
  void run(const std::function<void()>& pick);
  void write(bool newRow, const QVariant& id, const QString& name);
  void placeNameDelegate();

  std::shared_ptr<IOxaDBServices> services() const;

  std::function<std::shared_ptr<IOxaDBServices>()> m_services;
  QAbstractItemView* m_view;
  std::function<QString(int)> m_fieldOfColumn;
  std::function<int(const QModelIndex&)> m_recordOf;
  TPersonSoekOppsett m_search;
  QString m_nameField;
  QString m_personIdField;
  db::DataSet* m_ds;
  QString m_masterVariable;
  QMetaObject::Connection m_connection;
  QStyledItemDelegate* m_nameDelegate = nullptr;
  bool m_nameCellSearch = false;
};

}  // namespace oxa
