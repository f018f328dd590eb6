#pragma once
// The rural collection's viewer: one object of bs_gjenstand on the card. A site that calls the
// table bys_gjenstand names it so in the metadata; the viewer then reads and numbers from
// bys_gjenstand and bys_gjenstand_id_seq. The textile and ethnographic viewers are this viewer
// with forms and tables of their own.

#include "oxa_viewers_bygdesamlingen_export.h"
#include "OXAV_GjenstandKort.h"

#include <memory>

namespace Ui {
class TOXAV_Bygdesamlingen_Gjenstand;
}

namespace oxa {

class OXA_VIEWERS_BYGDESAMLINGEN_EXPORT TOXAV_Bygdesamlingen_Gjenstand : public TOXAV_GjenstandKort {
  Q_OBJECT
 public:
  explicit TOXAV_Bygdesamlingen_Gjenstand(QWidget* parent = nullptr);
  ~TOXAV_Bygdesamlingen_Gjenstand() override;

  std::unique_ptr<Ui::TOXAV_Bygdesamlingen_Gjenstand> ui;

 protected:
  // For the descendants: their own form, table and sequence instead of the rural ones.
  TOXAV_Bygdesamlingen_Gjenstand(QWidget* parent, const QString& designName, const QString& table,
                                 const QString& sequence);
  void ConnectToDatabase() override;
};

}  // namespace oxa
