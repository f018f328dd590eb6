#pragma once
// What the art collections' work viewer and the art history's work frame share: a work of the
// viewer's table with its latest classification, its person rows, iconography and materials, the
// original source and the photographs. Everything the user changes waits in the window's
// transaction for "Lagre"; a "Nei" to the save question drops all of it. Showing a work never
// commits what is pending.
//
// Every statement names the tables in the schema the model gives the viewer's table, never
// whichever schema the session has current.

#include "oxa_viewers_kunstsamling_export.h"
#include "Fra_ObjektMedMediaObjekter.h"
#include "db/DataSet.h"
#include "widgets/DataNavigator.h"

#include <QtCore/QList>
#include <QtCore/QPair>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QTableView;

namespace oxa {

namespace db {
class DataSet;
}
namespace widgets {
class DataSetModel;
}
struct TPersonSoekOppsett;
class TOxaFieldLinks;
class TOxaPersonGridDatasetAndSearchDialogController;
class TfraMediaGruppeEnhet_Enkel;

class OXA_VIEWERS_KUNSTSAMLING_EXPORT TframeVerkFelles : public TframeObjektMedMediaObjekter {
  Q_OBJECT
 public:
  TframeVerkFelles(QWidget* parent, const QString& designName);
  ~TframeVerkFelles() override;

  // The work id as text; empty without a work.
  void GetCurrentObjectID(QString& id) override;
  // PostAndCommit.
  void SaveChanges() override;

  // 0 without a work.
  qint64 GetCurrentVerksident();
  bool HasWork();
  // Saves everything the window holds pending, refused in words.
  void PostAndCommit();
  // Enables the actions as the work and the session stand.
  virtual void UpdateActions() = 0;

  db::DataSet* dsetVerk = nullptr;
  db::DataSet* dsetKlassifikasjon = nullptr;
  db::DataSet* dsetKlassifikasjonsPersonForFoto = nullptr;
  db::DataSet* dsetKlassIkonografi = nullptr;
  db::DataSet* dsetKlassMateriale = nullptr;
  db::DataSet* dsetOriginalKilde = nullptr;

 protected:
  // The controls show what the data sets hold.
  virtual void loadControls() = 0;

  // The form in the client panel, its tool panel beside the thumbnail.
  void placeForm(QWidget* form, QWidget* tools);
  // The actions' keys belong to the viewer wherever the focus is in it. "Nytt Verk", "Lagre",
  // "Oppfrisk" (which asks to save first) and "Slett Verk" run their commands.
  void setUpWorkActions(const QList<QAction*>& actions, QAction* nytt, QAction* lagre, QAction* refresh,
                        QAction* slett);
  // "Nytt Verk" and "Slett Verk".
  virtual void NyttVerk() = 0;
  virtual void SlettVerk() = 0;
  // The schema of the viewer's table, checked as a plain name; answers it with its dot.
  QString readSchema();
  // A data set of the window whose changes wait for "Lagre"; an editable one keeps "Lagre" up to
  // date as the user types.
  db::DataSet* makeDataSet(const QString& name, const QString& sql, bool editable);
  // A row list of the schema's table under master, keyed by key from the schema's sequence.
  db::DataSet* detail(const QString& name, const QString& sql, const QString& table, const QString& key,
                      db::DataSet* master, const QString& masterField, const QString& variable);
  // The work (of the table named, in the schema), its latest classification and its original
  // source.
  void makeWorkSets(const QString& workTable);
  // A list of the schema (%1 in sql) read once with the first work.
  db::DataSet* lookupSet(const QString& name, const QString& sql);
  // The iconography and material lists, whose names the rows of the classification show.
  void lookUpIconographyAndMaterials();
  // A drop-down of the lookup's texts that sets the classification's field.
  void bindLookup(QComboBox* combo, db::DataSet* lookup, const QString& keyField, const QString& textField,
                  const QString& field);
  // The lists opened where they are not, and the drop-downs filled from those read again.
  void loadLookups();
  // The drop-downs as the classification holds them; disabled without one.
  void loadLookupControls(bool klass);
  // A grid of a data set, edited rows waiting for "Lagre", with the captions given and the columns
  // of hidden field names hidden.
  widgets::DataSetModel* setUpGrid(QTableView* view, db::DataSet* dataSet,
                                   const std::vector<std::pair<const char*, const char*>>& captions,
                                   std::function<bool(const QString& fieldName)> hidden);
  void setUpNavigators(const std::vector<std::pair<widgets::DataNavigator*, db::DataSet*>>& navigators,
                       const QList<widgets::DataNavigator::Button>& buttons);
  // The person search of the person rows in view.
  void setUpPersonSearch(QTableView* view, TPersonSoekOppsett search);
  // The session's pending work followed by the actions, and the original source of the table.
  void connectWorkSets();
  void runCommand(const std::function<void()>& command);
  // Before the work of key is read: the same work keeps what was typed, another asks to save
  // first. Answers the requested id (0: none).
  qint64 beginReading(const QString& key);
  // After the work is read: its thumbnail, controls and photographs.
  void showWorkRead();
  // A new work made by make (its id), shown; it waits for "Lagre".
  void makeNewWork(const std::function<QVariant()>& make);
  // "Er du HELT sikker ...?", then remove (the work's id) alone in its own transaction.
  void deleteWork(const std::function<void(qint64)>& remove);

  QString m_schema;
  // The work's photographs (made at the connection).
  TfraMediaGruppeEnhet_Enkel* m_mediagrupper = nullptr;
  TOxaPersonGridDatasetAndSearchDialogController* m_personer = nullptr;
  TOxaFieldLinks* m_verkLinks = nullptr;
  TOxaFieldLinks* m_klassLinks = nullptr;
  bool IsNewWork = false;
  bool m_loading = false;
  // A work is being read: its data sets change state many times, the actions follow once.
  bool m_reading = false;

 private:
  struct Lookup {
    QComboBox* combo;
    db::DataSet* lookup;
    QString keyField;
    QString textField;
    QString field;
    // The list holds the lookup's rows; it is filled again once the lookup is read again.
    bool filled = false;
  };
  std::vector<Lookup> m_lookups;
  std::vector<db::DataSet*> m_lookupSets;
  QMetaObject::Connection m_workWatch;
};

}  // namespace oxa
