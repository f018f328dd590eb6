#pragma once
// The art-work viewer's design, shared by the art collection's viewer (TOxavKunstsamlingVerk)
// and the historical art collection's (TOxav_HistKunstSku_Verk): one work of the viewer's table
// with its latest classification, its artists, iconography, materials, measures, storage place,
// condition and history, its registration and its photographs.
//
// Everything the user changes waits in the window's transaction: the work and its details are
// posted and committed together by "Lagre" (Ctrl+S), and a "Nei" to the save question cancels
// and rolls back all of it. Showing a work never commits.
//
// Every statement names the tables in the schema the model gives the viewer's table, never
// whichever schema the session has current.

#include "Fra_ObjektMedMediaObjekter.h"

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QPlainTextEdit;
class QTableView;

namespace Ui {
class TOxavKunstverk;
}

namespace oxa {

namespace db {
class DataSet;
}
namespace widgets {
class DataSetModel;
}
class IOxaKopieringsoppsett_Combobox;
namespace kunstsamling {
class TKunsthistorie;
}
class TOxaFieldLinks;
class TOxaPersonGridDatasetAndSearchDialogController;
class TfraMediaGruppeEnhet_Enkel;

class TOxavKunstverk : public TframeObjektMedMediaObjekter {
  Q_OBJECT
 public:
  // What tells the two copies apart.
  struct Variant {
    // The historical collection: storage places from STED, years on the artist rows, no room,
    // no pop-up menu, and F5 deletes (behind its question) instead of refreshing.
    bool historical = false;
  };
  TOxavKunstverk(QWidget* parent, const QString& designName, Variant variant);
  ~TOxavKunstverk() override;

  // Shows the work of the key (a decimal VERKSIDENT; empty shows none). Asks to save first.
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override;
  // The work id as text; empty without a work.
  void GetCurrentObjectID(QString& id) override;
  // PostAndCommit.
  void SaveChanges() override;

  qint64 GetCurrentVerksident();
  bool HasWork();
  bool IsModified();
  void PostAndCommit();
  void CancelAndRollback();
  // "Nytt Verk": a new work through the package, shown; it waits for "Lagre".
  void NyttVerk();
  // "Slett Verk": asks "Er du HELT sikker ...?", then removes the work and commits.
  void SlettVerk();
  // "Lim inn": the copy set-up's fields of the work last left, into the fields of this one.
  void KopierFraOppsett();
  // Enables the actions as the work and the session stand.
  void UpdateActions();
  // Picks the person of an artist row through the person search, starting from text: for the
  // current row, or with newRow for a row added only when a person is picked. True when picked.
  // A failure raises with the row as it was.
  bool PickPersonForRow(const QString& text, bool newRow);

  QAction* ActionNyttVerk() const;
  QAction* ActionLagre() const;
  QAction* ActionRefresh() const;
  QAction* ActionSlettVerk() const;
  QAction* ActionKopierFraOppsett() const;

  db::DataSet* dsetVerk = nullptr;
  db::DataSet* dsetKlassifikasjon = nullptr;
  db::DataSet* dsetKlassifikasjonsPersonForFoto = nullptr;
  db::DataSet* dsetKlassIkonografi = nullptr;
  db::DataSet* dsetKlassMateriale = nullptr;
  db::DataSet* dsetOriginalKilde = nullptr;

 protected:
  void InitForTable(TOXA_MetaController* metaController, int tableID) override;
  void ConnectToDatabase() override;
  // Logged on again: the controls and actions show what the data sets hold now.
  void SessionReconnected() override;

 private:
  db::DataSet* makeDataSet(const QString& name, const QString& sql, bool editable);
  void bindLookup(QComboBox* combo, db::DataSet* lookup, const QString& keyField, const QString& textField,
                  const QString& field);
  void loadLookups();
  void loadControls();
  void readWork(const QString& key);
  void setUpGrid(QTableView* view, db::DataSet* dataSet, const QStringList& hidden);
  void runCommand(const std::function<void()>& command);
  void setupCopySetup();
  void limitMemoLengths();
  void setupPersonPick();
  void FillLandskodeFromPerson();

  std::unique_ptr<Ui::TOxavKunstverk> ui;
  // The work's photographs on the "Fotografier" page (made at the connection).
  TfraMediaGruppeEnhet_Enkel* m_mediagrupper = nullptr;
  // The artist grid's person search.
  TOxaPersonGridDatasetAndSearchDialogController* m_personer = nullptr;
  QMetaObject::Connection m_workWatch;
  Variant m_variant;
  QString m_schema;
  kunstsamling::TKunsthistorie* Package();
  kunstsamling::TKunsthistorie* m_package = nullptr;
  std::shared_ptr<IOxaKopieringsoppsett_Combobox> CopySetup;
  qint64 LastCopiedVerksident = 0;
  bool IsNewWork = false;
  TOxaFieldLinks* m_verkLinks = nullptr;
  TOxaFieldLinks* m_klassLinks = nullptr;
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
  std::vector<std::pair<QPlainTextEdit*, QString>> m_memoFields;
  bool m_loading = false;
  // A work is being read: its data sets change state many times, the actions follow once.
  bool m_reading = false;
};

}  // namespace oxa
