#pragma once
// The art history's person viewer: one person or organisation of the viewer's table (its id,
// name, period, nationality and whether it is an organisation or institution), edited in place
// and saved only with "Lagre". New persons are made by the package KUNSTHISTORIE; "Slett" asks
// once (the answer can be remembered) and the deletion waits for "Lagre" too.
// "Referansetabellredigering" opens the reference-table editor on the viewer's own table, on a
// window session of its own.

#include "oxa_viewers_kunsthistorieperson_export.h"
#include "OXA_BasicEditViewer.h"

#include <memory>

namespace Ui {
class TOXAV_KunsthistoriePerson;
}

namespace oxa {

namespace db {
class DataSet;
}
namespace kunsthistorie {
class TKunsthistorie;
}
class TOxaFieldLinks;

class OXA_VIEWERS_KUNSTHISTORIEPERSON_EXPORT TOXAV_KunsthistoriePerson : public TOxaBasicEditViewer {
  Q_OBJECT
 public:
  explicit TOXAV_KunsthistoriePerson(QWidget* parent = nullptr);
  ~TOXAV_KunsthistoriePerson() override;

  // A new person; a package call that fails leaves the person shown as it was.
  void ClearObject(bool newObject) override;
  // The reference-table editor on the viewer's table; answers the window.
  QWidget* OpenReferenceTableEditor();

  db::DataSet* dsetPerson = nullptr;
  db::DataSet* dsetNasjonalitet = nullptr;

 protected:
  void InitForTable(TOXA_MetaController* metaController, int tableID) override;
  void ConnectToDatabase() override;
  QString CreateNewObject() override;
  void ShowCurrentObject() override;
  db::DataSet* ObjectDataSet() const override { return dsetPerson; }
  void DeleteConfirmed() override;

 private:
  void loadNationalities();
  void showNationalityAndFlag();
  kunsthistorie::TKunsthistorie* Package();

  std::unique_ptr<Ui::TOXAV_KunsthistoriePerson> ui;
  TOxaFieldLinks* m_links = nullptr;
  kunsthistorie::TKunsthistorie* m_package = nullptr;
  bool m_loading = false;
};

}  // namespace oxa
