/*
 * Fills the variant that the shared base form is constructed with; the differences of this viewer
 * are all settings, not code of its own.
 */
#include "V_Topark_Dokument.h"

namespace oxa {

namespace {

TFysiskDokumentVariant toparkVariant() {
  TFysiskDokumentVariant v;
  v.TittelOgKopi = false;
  v.DoknrFraSekvens = false;
  v.RedigererRolle = true;
  v.StedMedGnr = true;
  v.SakMedNummer = true;
  v.FilerTilServer = true;
  v.FokusDatoVedNy = true;
  v.OppfriskAlle = false;
  v.SendereTittel = QStringLiteral("Avsendere");
  v.OppbevaringsstedSql = QStringLiteral("select id, paaskrift from oppbevaringssted order by paaskrift");
  // Names the text column of the select above, so the two change together.
  v.OppbevaringsstedFelt = QStringLiteral("PAASKRIFT");
  return v;
}

}  // namespace

TOXAV_Topark_Dokument::TOXAV_Topark_Dokument(QWidget* parent)
    : TfrmFysiskDokument(parent, QStringLiteral("frmFysiskDokument"), toparkVariant()) {}

}  // namespace oxa
