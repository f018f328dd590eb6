/*
 * Shows a textile object on the rural collection's card: the constructor gives the base class its
 * viewer name, table and id sequence, then hands it a form built from this class's own layout.
 */
#include "V_Tekstilsamlingen_Gjenstand.h"

#include "ui_V_Tekstilsamlingen_Gjenstand.h"

namespace oxa {

TOXAV_Tekstilsamlingen_Gjenstand::TOXAV_Tekstilsamlingen_Gjenstand(QWidget* parent)
    : TOXAV_Bygdesamlingen_Gjenstand(parent, QStringLiteral("V_Tekstilsamlingen_Gjenstand"),
                                     QStringLiteral("tekstil_gjenstand"), QStringLiteral("tekstil_gjenstand_id_seq")),
      ui(std::make_unique<Ui::TOXAV_Tekstilsamlingen_Gjenstand>()) {
  auto* form = new QWidget(this);
  ui->setupUi(form);
  SetUpCard(form);
}

TOXAV_Tekstilsamlingen_Gjenstand::~TOXAV_Tekstilsamlingen_Gjenstand() = default;

}  // namespace oxa
