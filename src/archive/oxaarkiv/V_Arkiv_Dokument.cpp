/*
 * Builds the viewer with a default TFysiskDokumentVariant, adding nothing else.
 */
#include "V_Arkiv_Dokument.h"

namespace oxa {

TOXAV_Arkiv_Dokument::TOXAV_Arkiv_Dokument(QWidget* parent)
    : TfrmFysiskDokument(parent, QStringLiteral("frmFysiskDokument"), TFysiskDokumentVariant{}) {}

}  // namespace oxa
