#pragma once
// The ethnographic collection's viewer: the rural card with the local name, collector, part of the world, country,
// place, ethnic group and region, on etno_gjenstand.

#include "oxa_viewers_enkeletnografi_export.h"
#include "OXAV_Bygdesamlingen_Gjenstand.h"

#include <memory>

namespace Ui {
class TOXAV_EnkelEtnografi_Gjenstand;
}

namespace oxa {

class OXA_VIEWERS_ENKELETNOGRAFI_EXPORT TOXAV_EnkelEtnografi_Gjenstand : public TOXAV_Bygdesamlingen_Gjenstand {
  Q_OBJECT
 public:
  explicit TOXAV_EnkelEtnografi_Gjenstand(QWidget* parent = nullptr);
  ~TOXAV_EnkelEtnografi_Gjenstand() override;

  std::unique_ptr<Ui::TOXAV_EnkelEtnografi_Gjenstand> ui;
};

}  // namespace oxa
