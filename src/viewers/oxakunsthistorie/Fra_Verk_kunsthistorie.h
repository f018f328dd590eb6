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

#include "oxa_viewers_kunsthistorie_export.h"
#include "Fra_VerkFelles.h"

#include <QtCore/QSet>

#include <memory>

class QComboBox;

namespace Ui {
class TframeVerkKunsthistorie;
}

namespace oxa {

namespace kunsthistorie {
class TKunsthistorie;
}

class OXA_VIEWERS_KUNSTHISTORIE_EXPORT TframeVerkKunsthistorie : public TframeVerkFelles {
  Q_OBJECT
 public:
  explicit TframeVerkKunsthistorie(QWidget* parent = nullptr);
  ~TframeVerkKunsthistorie() override;

  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override;

  void NyttVerk() override;
  void NyeVerk();
  void SlettVerk() override;
  // Ctrl+Space in the illustration memo: the picked entry at the caret.
  void InsertIllustrationInfo();
  void UpdateActions() override;

  QAction* ActionNyttVerk() const;
  QAction* ActionLagre() const;
  QAction* ActionSlettVerk() const;

  db::DataSet* dsetKlassKunstverktype = nullptr;

 protected:
  void InitForTable(TOXA_MetaController* metaController, int tableID) override;
  void ConnectToDatabase() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void loadControls() override;
  void fillPickList(QComboBox* combo, const QString& table, const QString& column);
  // The persons: searched and picked into their rows, the role from its list.
  void setUpPersons(db::DataSet* roles);
  // The person's land code into the classification when it has none.
  void FillLandskodeFromPerson();
  kunsthistorie::TKunsthistorie* Package();

  std::unique_ptr<Ui::TframeVerkKunsthistorie> ui;
  // The table passed its check: the photographs' frame is made and the work can be shown.
  bool m_connected = false;
  kunsthistorie::TKunsthistorie* m_package = nullptr;
  // The works a classification was made for in this viewer: made once, never again at every
  // showing when the package left the work without one.
  QSet<qint64> m_klassifikasjonLaget;
};

}  // namespace oxa
