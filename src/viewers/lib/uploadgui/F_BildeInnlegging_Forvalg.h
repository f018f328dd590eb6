#pragma once
// The "Velg" dialog of the batch insertion for a collection object: which kind of media card holds
// the pictures and which relation the object has to them. Three lists, each a detail of the one
// before: the media types the collection-object table takes pictures of, the media-card tables of
// the chosen type, and the relations of the chosen media-card table to the collection object.
// A media-card table the caller prefers (the one the host is set up with) is chosen from the start
// when the lists hold it; otherwise the first rows are.

#include "oxa_viewers_uploadgui_export.h"
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TfrmBildeInnlegging_Forvalg;
}

namespace oxa {

class IOxaDBServices;
class TOxaMetaData_Table;

class OXA_VIEWERS_UPLOADGUI_EXPORT TfrmBildeInnlegging_Forvalg : public QDialog {
  Q_OBJECT
 public:
  // The services read the lists; the collection-object table must be given.
  TfrmBildeInnlegging_Forvalg(std::shared_ptr<IOxaDBServices> services, TOxaMetaData_Table* samlingsobjektTabell,
                              QWidget* parent = nullptr, TOxaMetaData_Table* foretrukket = nullptr);
  ~TfrmBildeInnlegging_Forvalg() override;

  // The media-card table of the current row when the collection-object table's model knows it,
  // else null; the relation of the current row, 0 when none.
  TOxaMetaData_Table* ValgtMediakortTabell() const;
  int ValgtRelasjon() const;
  // Whether the collection-object table has any media-card table set up for its pictures.
  bool HarMediakortTyper() const;

  // Shows the dialog modally; true with the media-card table and the relation when both were
  // chosen and the user left with "Ok". Raises, without showing the dialog, when no media card is
  // set up for the table, and after it when the user may not make cards of the table chosen.
  static bool VelgMediakortType(const std::shared_ptr<IOxaDBServices>& services,
                                TOxaMetaData_Table* samlingsobjektTabell, TOxaMetaData_Table*& mediakortTabell,
                                int& relasjon, QWidget* parent = nullptr, TOxaMetaData_Table* foretrukket = nullptr);

 private:
  void FyllMediatyper();
  void FyllMediakortTyper();
  void FyllRelasjoner();
  void OppdaterOk();
  void VelgForetrukket(TOxaMetaData_Table* foretrukket);

  std::shared_ptr<IOxaDBServices> m_services;
  TOxaMetaData_Table* m_tabell;
  std::unique_ptr<Ui::TfrmBildeInnlegging_Forvalg> m_ui;
};

}  // namespace oxa
