/*
 * Sets the shared object card up for ks_gjenstand, handing the base its table and id sequence and
 * then the form built here.
 */
#include "OXAV_Kirkesamlingen_Gjenstand.h"

#include "ui_OXAV_Kirkesamlingen_Gjenstand.h"

namespace oxa {

TOXAV_Kirkesamlingen_Gjenstand::TOXAV_Kirkesamlingen_Gjenstand(QWidget* parent)
    : TOXAV_GjenstandKort(parent, QStringLiteral("OXAV_Kirkesamlingen_Gjenstand"), QStringLiteral("ks_gjenstand"),
                          QStringLiteral("ks_gjenstand_id_seq")),
      ui(std::make_unique<Ui::TOXAV_Kirkesamlingen_Gjenstand>()) {
  auto* form = new QWidget(this);
  ui->setupUi(form);
  SetUpCard(form);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it.
TOXAV_Kirkesamlingen_Gjenstand::~TOXAV_Kirkesamlingen_Gjenstand() = default;

}  // namespace oxa
