#pragma once
// The first document viewer: logical documents with title and copy flag, a new document numbered
// from FYSISK_DOKUMENT_SEQ, the registration and correction fields for the archive's owner only.

#include "oxa_archive_arkiv_export.h"
#include "V_FysiskDokument.h"

namespace oxa {

class OXA_ARCHIVE_ARKIV_EXPORT TOXAV_Arkiv_Dokument : public TfrmFysiskDokument {
  Q_OBJECT
 public:
  explicit TOXAV_Arkiv_Dokument(QWidget* parent = nullptr);
};

}  // namespace oxa
