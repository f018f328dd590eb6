#pragma once
// The second document viewer: no title or copy flag, a new document's number typed by the user,
// the registration and correction fields for the archive editors' role, farm numbers among the
// places, case and event numbers among the cases, and the files-to-server window offered.

#include "oxa_archive_topark_export.h"
#include "V_FysiskDokument.h"

namespace oxa {

class OXA_ARCHIVE_TOPARK_EXPORT TOXAV_Topark_Dokument : public TfrmFysiskDokument {
  Q_OBJECT
 public:
  explicit TOXAV_Topark_Dokument(QWidget* parent = nullptr);
};

}  // namespace oxa
