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

#include "oxa_viewers_kunstsamling_export.h"
#include "Fra_VerkFelles.h"

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QPlainTextEdit;

namespace Ui {
class TOxavKunstverk;
}

namespace oxa {

namespace db {
class DataSet;
}
class IOxaKopieringsoppsett_Combobox;
namespace kunstsamling {
class TKunsthistorie;
}

class OXA_VIEWERS_KUNSTSAMLING_EXPORT TOxavKunstverk : public TframeVerkFelles {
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

  bool IsModified();
  void CancelAndRollback();
  // "Nytt Verk": a new work through the package, shown; it waits for "Lagre".
  void NyttVerk() override;
  // "Slett Verk": asks "Er du HELT sikker ...?", then removes the work and commits.
  void SlettVerk() override;
  // "Lim inn": the copy set-up's fields of the work last left, into the fields of this one.
  void KopierFraOppsett();
  void UpdateActions() override;
  // Picks the person of an artist row through the person search, starting from text: for the
  // current row, or with newRow for a row added only when a person is picked. True when picked.
  // A failure raises with the row as it was.
  bool PickPersonForRow(const QString& text, bool newRow);

  QAction* ActionNyttVerk() const;
  QAction* ActionLagre() const;
  QAction* ActionRefresh() const;
  QAction* ActionSlettVerk() const;
  QAction* ActionKopierFraOppsett() const;

 protected:
  void InitForTable(TOXA_MetaController* metaController, int tableID) override;
  void ConnectToDatabase() override;
  // Logged on again: the controls and actions show what the data sets hold now.
  void SessionReconnected() override;

 private:
  void loadControls() override;
  // A drop-down of the classification's field, cleared by Ctrl+Del.
  void bindClearableLookup(QComboBox* combo, db::DataSet* lookup, const QString& keyField, const QString& textField,
                           const QString& field);
  void readWork(const QString& key);
  void setupCopySetup();
  void limitMemoLengths();
  void setupPersonPick();
  void FillLandskodeFromPerson();

  std::unique_ptr<Ui::TOxavKunstverk> ui;
  Variant m_variant;
  kunstsamling::TKunsthistorie* Package();
  kunstsamling::TKunsthistorie* m_package = nullptr;
  std::shared_ptr<IOxaKopieringsoppsett_Combobox> CopySetup;
  qint64 LastCopiedVerksident = 0;
  std::vector<std::pair<QPlainTextEdit*, QString>> m_memoFields;
};

}  // namespace oxa
