#pragma once
// The historical art collection's work viewer: storage places from STED, the years on the artist
// rows, no room number, no pop-up menu; F5 is "Slett Verk" (behind its question).
#include "oxa_viewers_kunstsamling_export.h"
#include "OXAV_Kunstverk.h"

namespace oxa {

class OXA_VIEWERS_KUNSTSAMLING_EXPORT TOxav_HistKunstSku_Verk : public TOxavKunstverk {
  Q_OBJECT
 public:
  explicit TOxav_HistKunstSku_Verk(QWidget* parent = nullptr)
      : TOxavKunstverk(parent, QStringLiteral("Oxav_HistKunstSku_Verk"), Variant{true}) {}
};

}  // namespace oxa
