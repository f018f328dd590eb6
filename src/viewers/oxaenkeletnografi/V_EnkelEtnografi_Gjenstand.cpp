/*
 * Builds the ethnographic card by giving the rural viewer its own frame name, table and sequence,
 * then the generated form.
 */
#include "V_EnkelEtnografi_Gjenstand.h"

#include "ui_V_EnkelEtnografi_Gjenstand.h"

namespace oxa {

TOXAV_EnkelEtnografi_Gjenstand::TOXAV_EnkelEtnografi_Gjenstand(QWidget* parent)
    : TOXAV_Bygdesamlingen_Gjenstand(parent, QStringLiteral("V_EnkelEtnografi_Gjenstand"),
                                     QStringLiteral("etno_gjenstand"), QStringLiteral("etno_gjenstand_id_seq")),
      ui(std::make_unique<Ui::TOXAV_EnkelEtnografi_Gjenstand>()) {
  auto* form = new QWidget(this);
  ui->setupUi(form);
  SetUpCard(form);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it.
TOXAV_EnkelEtnografi_Gjenstand::~TOXAV_EnkelEtnografi_Gjenstand() = default;

}  // namespace oxa
