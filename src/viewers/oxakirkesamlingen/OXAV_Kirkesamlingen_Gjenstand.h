#pragma once
// The church collection's viewer: one object of ks_gjenstand on the card, with the registration
// and change date and initials the server keeps shown beside the object's own fields.

#include "oxa_viewers_kirkesamlingen_export.h"
#include "OXAV_GjenstandKort.h"

#include <memory>

namespace Ui {
class TOXAV_Kirkesamlingen_Gjenstand;
}

namespace oxa {

class OXA_VIEWERS_KIRKESAMLINGEN_EXPORT TOXAV_Kirkesamlingen_Gjenstand : public TOXAV_GjenstandKort {
  Q_OBJECT
 public:
  explicit TOXAV_Kirkesamlingen_Gjenstand(QWidget* parent = nullptr);
  ~TOXAV_Kirkesamlingen_Gjenstand() override;

  std::unique_ptr<Ui::TOXAV_Kirkesamlingen_Gjenstand> ui;
};

}  // namespace oxa
