#pragma once
// The picture control of the document viewer offers its on-screen image area as the properties
// GUIXpos, GUIYpos, GUIWidth and GUIHeight.

#include "oxa_foundation_core_export.h"
#include <QtCore/QRect>

class QObject;

namespace oxa {

// The image area of the picture control: left GUIXpos, top GUIYpos, GUIWidth wide and GUIHeight
// high (16-bit properties; right() + 1 is left + width). The control must be given.
OXA_FOUNDATION_CORE_EXPORT QRect GetGearGuiRect(const QObject* control);

}  // namespace oxa
