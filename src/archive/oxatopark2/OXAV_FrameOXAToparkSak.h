#pragma once
// The viewer of one case of the archive: its number and its event. Edits wait in the window's
// transaction for "Lagre". "Ny" shows an empty case that is made only when it is saved: the
// archive package numbers it then (NEW_SAK), so a case nobody saved never reaches the archive,
// whatever else commits meanwhile. The number is the case's key and is never typed.

#include "oxa_archive_toparksak_export.h"
#include "OXA_BasicEditViewer.h"

#include <memory>

namespace Ui {
class TOXAV_ToparkSak;
}

namespace oxa::db {
class DataSet;
}

namespace oxa {

class TTopark;

class OXA_ARCHIVE_TOPARKSAK_EXPORT TOXAV_ToparkSak : public TOxaBasicEditViewer {
  Q_OBJECT
 public:
  explicit TOXAV_ToparkSak(QWidget* parent = nullptr);
  ~TOXAV_ToparkSak() override;

  db::DataSet* dsetSak = nullptr;
  db::DataSet* dsetHendelse = nullptr;
  std::unique_ptr<Ui::TOXAV_ToparkSak> ui;

  // Saves, and shows a new case under the number the package gave it.
  bool Commit() override;

 protected:
  void ConnectToDatabase() override;
  QString CreateNewObject() override;
  bool NewObjectAwaitsSave() const override { return m_newRequested; }
  void ShowCurrentObject() override;
  db::DataSet* ObjectDataSet() const override { return dsetSak; }
  void DeleteConfirmed() override;

 private:
  void showHendelse();
  void fillHendelser();

  std::unique_ptr<TTopark> m_topark;
  bool m_newRequested = false;
  // The number the package gave the new case being saved.
  QString m_savedNewId;
};

}  // namespace oxa
