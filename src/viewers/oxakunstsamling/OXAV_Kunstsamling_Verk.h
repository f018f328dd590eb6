#pragma once
// The art collection's work viewer: storage places from the buildings and rooms, the years on
// the classification, the room number, a pop-up menu, and F5 refreshes.
#include "oxa_viewers_kunstsamling_export.h"
#include "OXAV_Kunstverk.h"

namespace oxa {

class OXA_VIEWERS_KUNSTSAMLING_EXPORT TOxavKunstsamlingVerk : public TOxavKunstverk {
  Q_OBJECT
 public:
  explicit TOxavKunstsamlingVerk(QWidget* parent = nullptr)
      : TOxavKunstverk(parent, QStringLiteral("OxavKunstsamlingVerk"), Variant{false}) {}
};

}  // namespace oxa
