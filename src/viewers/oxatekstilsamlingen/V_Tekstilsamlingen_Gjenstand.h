#pragma once
// The textile collection's viewer: the rural card with the maker, owner and user, and sex and age of the wearer, on
// tekstil_gjenstand.

#include "oxa_viewers_tekstilsamlingen_export.h"
#include "OXAV_Bygdesamlingen_Gjenstand.h"

#include <memory>

namespace Ui {
class TOXAV_Tekstilsamlingen_Gjenstand;
}

namespace oxa {

class OXA_VIEWERS_TEKSTILSAMLINGEN_EXPORT TOXAV_Tekstilsamlingen_Gjenstand : public TOXAV_Bygdesamlingen_Gjenstand {
  Q_OBJECT
 public:
  explicit TOXAV_Tekstilsamlingen_Gjenstand(QWidget* parent = nullptr);
  ~TOXAV_Tekstilsamlingen_Gjenstand() override;

  std::unique_ptr<Ui::TOXAV_Tekstilsamlingen_Gjenstand> ui;
};

}  // namespace oxa
