#pragma once
// The art history's work frame: one work card of the viewer's table (a media-card table: the
// pictures belong to the card) with its latest classification, its persons with their roles,
// work types, materials, iconography and places. Everything the user changes waits in the
// window's transaction for "Lagre"; a "Nei" to the save question drops all of it.
//
// A card without a classification gets one the first time it is shown: the package makes it and
// that alone is committed; should the card still have none, the user is told and the card is
// shown without one (never asked again in a loop). Ctrl+Space in the illustration memo picks an
// entry of the curriculum and inserts it at the caret. "Nye Verk" makes cards in a batch from
// picture files.

#include "Fra_ObjektMedMediaObjekter.h"

#include <QtCore/QSet>

#include <memory>
#include <vector>

class QComboBox;
class QPlainTextEdit;
class QTableView;

namespace Ui {
class TframeVerkKunsthistorie;
}

namespace oxa {

namespace db {
class DataSet;
}
namespace kunsthistorie {
class TKunsthistorie;
}
class TOxaFieldLinks;
class TOxaPersonGridDatasetAndSearchDialogController;
class TfraMediaGruppeEnhet_Enkel;

class TframeVerkKunsthistorie : public TframeObjektMedMediaObjekter {
  Q_OBJECT
 public:
  explicit TframeVerkKunsthistorie(QWidget* parent = nullptr);
  ~TframeVerkKunsthistorie() override;

  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override;
  void GetCurrentObjectID(QString& id) override;
  void SaveChanges() override;

  qint64 GetCurrentVerksident();
  bool HasWork();
  void PostAndCommit();
  void NyttVerk();
  void NyeVerk();
  void SlettVerk();
  // Ctrl+Space in the illustration memo: the picked entry at the caret.
  void InsertIllustrationInfo();
  void UpdateActions();

  QAction* ActionNyttVerk() const;
  QAction* ActionLagre() const;
  QAction* ActionSlettVerk() const;

  db::DataSet* dsetVerk = nullptr;
  db::DataSet* dsetKlassifikasjon = nullptr;
  db::DataSet* dsetKlassifikasjonsPersonForFoto = nullptr;
  db::DataSet* dsetKlassKunstverktype = nullptr;
  db::DataSet* dsetKlassMateriale = nullptr;
  db::DataSet* dsetKlassIkonografi = nullptr;
  db::DataSet* dsetOriginalKilde = nullptr;

 protected:
  void InitForTable(TOXA_MetaController* metaController, int tableID) override;
  void ConnectToDatabase() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  db::DataSet* makeDataSet(const QString& name, const QString& sql, bool editable);
  db::DataSet* detail(const QString& name, const QString& sql, const QString& table, const QString& key,
                      db::DataSet* master, const QString& masterField, const QString& variable);
  void bindLookup(QComboBox* combo, db::DataSet* lookup, const QString& keyField, const QString& textField,
                  const QString& field);
  void setUpGrid(QTableView* view, db::DataSet* dataSet, const QStringList& shown);
  void loadLookups();
  void loadControls();
  void fillPickList(QComboBox* combo, const QString& table, const QString& column);
  // The persons: searched and picked into their rows, the role from its list.
  void setUpPersons(db::DataSet* roles);
  // The person's land code into the classification when it has none.
  void FillLandskodeFromPerson();
  void runCommand(const std::function<void()>& command);
  kunsthistorie::TKunsthistorie* Package();

  std::unique_ptr<Ui::TframeVerkKunsthistorie> ui;
  // The work's photographs (made once the table passed its check).
  TfraMediaGruppeEnhet_Enkel* m_mediagrupper = nullptr;
  TOxaPersonGridDatasetAndSearchDialogController* m_personer = nullptr;
  QMetaObject::Connection m_workWatch;
  QString m_schema;
  bool m_connected = false;
  kunsthistorie::TKunsthistorie* m_package = nullptr;
  bool IsNewWork = false;
  // The works a classification was made for in this viewer: made once, never again at every
  // showing when the package left the work without one.
  QSet<qint64> m_klassifikasjonLaget;
  TOxaFieldLinks* m_verkLinks = nullptr;
  TOxaFieldLinks* m_klassLinks = nullptr;
  struct Lookup {
    QComboBox* combo;
    db::DataSet* lookup;
    QString keyField;
    QString textField;
    QString field;
  };
  std::vector<Lookup> m_lookups;
  std::vector<db::DataSet*> m_lookupSets;
  bool m_loading = false;
};

}  // namespace oxa
