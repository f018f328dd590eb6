#pragma once
// The second document viewer: no title or copy flag, a new document's number typed by the user,
// the registration and correction fields for the archive editors' role, farm numbers among the
// places, case and event numbers among the cases, and the files-to-server window offered.

#include "V_FysiskDokument.h"

namespace oxa {

class TOXAV_Topark_Dokument : public TfrmFysiskDokument {
  Q_OBJECT
 public:
  explicit TOXAV_Topark_Dokument(QWidget* parent = nullptr);
};

}  // namespace oxa
