#pragma once
// The odontological collection's viewer: one object with its fields, its production, use and
// accession events (persons, places, dates), its types and outlines, its HTML summary and its
// pictures. The object row waits in the window's session until "Lagre"; every event, type and
// outline row is written through the package ODONTOLOGI when it is posted, in the same
// transaction, and its list is read again afterwards.
//
// Persons, places and types are picked with the object selector on the window's own session: a
// pick logs on nowhere. A pick that fails says why and leaves the row as it was.

#include "oxa_viewers_odontologi_export.h"
#include "OXA_BasicEditViewer.h"
#include "OXA_PhotoUploading.h"

#include <memory>

namespace Ui {
class TOXAOdontologiViewer;
}

namespace oxa::db {
class DataSet;
enum class ApplyAction : char;
}  // namespace oxa::db

namespace oxa {

class TOdontologi;
class TOxaFieldLinks;
class TfraMiniBilde;
class TfraMediaGruppeEnhet_Enkel;

class OXA_VIEWERS_ODONTOLOGI_EXPORT TOXAOdontologiViewer : public TOxaBasicEditViewer,
                                                           public IOxaPhotoUploading_ExternalObjectViewer {
  Q_OBJECT
 public:
  explicit TOXAOdontologiViewer(QWidget* parent = nullptr);
  ~TOXAOdontologiViewer() override;

  // With a new object the focus goes to the museum number.
  void ClearObject(bool newObject) override;

  // IOxaPhotoUploading_ExternalObjectViewer
  // Shows the current object again; what is pending stays pending.
  void RefreshObject() override;
  bool HasCurrentObject() override;
  void GetCurrentObjectID(QString& id) override;
  // Commit (asks nothing).
  void SaveChanges() override;

  std::unique_ptr<Ui::TOXAOdontologiViewer> ui;
  db::DataSet* OracleDataSet = nullptr;
  db::DataSet* OracleDataSetProduksjon = nullptr;
  db::DataSet* OracleDataSetBruk = nullptr;
  db::DataSet* OracleDataSetAksesjon = nullptr;
  db::DataSet* OracleDataSetTyper = nullptr;
  db::DataSet* OracleDataSetOutline = nullptr;
  db::DataSet* dsetAksesjonsType = nullptr;
  TfraMiniBilde* MiniBilde() const { return m_miniBilde; }
  // The object's photographs on the "Foto" page (null before the connection).
  TfraMediaGruppeEnhet_Enkel* MediaGrupper() const { return m_mediagrupper; }
  // The photographs' edits go with the viewer's: posted before the commit, dropped after the
  // rollback (the list then shows what the server holds).
  bool Commit() override;
  bool Rollback() override;
  // The wrapper of the package, made on first use.
  TOdontologi* Package();

  // The pickers of the event grids, as their buttons run them: a person into the row of the set
  // (id, name and, for production and use, the actor type), a place, or the value cleared.
  void PickPerson(db::DataSet* set, const QString& idField, const QString& nameField, const QString& typeField);
  void PickPlace(db::DataSet* set);
  void ClearValue(db::DataSet* set, const QString& idField, const QString& nameField);
  // The types the user picks are added to the object through the package, in the order picked.
  void PickTypes();

 protected:
  void InitForTable(TOXA_MetaController* metaController, int tableID) override;
  void ConnectToDatabase() override;
  void ShowCurrentObject() override;
  QString CreateNewObject() override;
  db::DataSet* ObjectDataSet() const override { return OracleDataSet; }
  void DeleteConfirmed() override;

 private:
  db::DataSet* makeDetail(const QString& name, const QString& sql);
  db::DataSet* makeEventDetail(const QString& name, const QString& type);
  bool applyEvent(db::DataSet& ds, db::ApplyAction action, const QString& type);
  bool applyAccession(db::DataSet& ds, db::ApplyAction action);
  bool applyType(db::DataSet& ds, db::ApplyAction action);
  bool applyOutline(db::DataSet& ds, db::ApplyAction action);
  // The ids picked from the metadata table of the viewer's schema; empty when the user chose none.
  QStringList pick(const QString& tableName, bool multiSelect);
  // Runs a pick on a row of the set: the set is put into editing first; what the pick sets is
  // taken back, and an edit it started is cancelled, when it fails or is cancelled.
  void pickInto(db::DataSet* set, const std::function<void()>& pickAndSet);
  void setText(db::DataSet* set, const QString& field, const QVariant& value);
  QString collectionSchema() const;
  void undo();

  TOdontologi* m_package = nullptr;
  TfraMiniBilde* m_miniBilde = nullptr;
  TfraMediaGruppeEnhet_Enkel* m_mediagrupper = nullptr;
  TOxaFieldLinks* m_links = nullptr;
  bool m_connectedOnce = false;
};

}  // namespace oxa
