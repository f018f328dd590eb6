#pragma once
// The viewer of the program's text strings: one string with its translations, one per language.
// The user changes the string's default language, adds, changes and removes translations in the
// grid, makes new strings and deletes strings; everything waits in the session's transaction
// until "Lagre" and goes with "Angre" (or a "Forkast" when leaving the string).

#include "oxa_viewers_translation_export.h"
#include "OXA_BasicEditViewer.h"

#include <memory>

namespace Ui {
class TOXATranslationViewer;
}

namespace oxa::db {
class DataSet;
}

namespace oxa {

class TOxaFieldLinks;
class TOxaTranslationAdmin;

class OXA_VIEWERS_TRANSLATION_EXPORT TOXATranslationViewer : public TOxaBasicEditViewer {
  Q_OBJECT
 public:
  explicit TOXATranslationViewer(QWidget* parent = nullptr);
  ~TOXATranslationViewer() override;

  std::unique_ptr<Ui::TOXATranslationViewer> ui;
  db::DataSet* Strings = nullptr;
  db::DataSet* Translations = nullptr;
  db::DataSet* Languages = nullptr;
  TOxaTranslationAdmin* TranslationAdmin = nullptr;

 protected:
  void InitForTable(TOXA_MetaController* metaController, int tableID) override;
  void ConnectToDatabase() override;
  void ShowCurrentObject() override;
  QString CreateNewObject() override;
  db::DataSet* ObjectDataSet() const override { return Strings; }
  void DeleteConfirmed() override;

 private:
  // Writes a translation row through the package; true when it did.
  bool applyTranslation(db::DataSet& ds, int action);
  TOxaFieldLinks* m_links = nullptr;
};

}  // namespace oxa
