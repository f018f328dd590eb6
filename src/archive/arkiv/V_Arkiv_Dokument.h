#pragma once
// The first document viewer: logical documents with title and copy flag, a new document numbered
// from FYSISK_DOKUMENT_SEQ, the registration and correction fields for the archive's owner only.

#include "V_FysiskDokument.h"

namespace oxa {

class TOXAV_Arkiv_Dokument : public TfrmFysiskDokument {
  Q_OBJECT
 public:
  explicit TOXAV_Arkiv_Dokument(QWidget* parent = nullptr);
};

}  // namespace oxa
