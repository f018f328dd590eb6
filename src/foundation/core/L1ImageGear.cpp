/*
 * Reads a control's image rectangle from four properties looked up by name at run time.
 */
#include "L1ImageGear.h"

#include "OXA_Basis.h"

#include <QtCore/QObject>
#include <QtCore/QVariant>

namespace oxa {

QRect GetGearGuiRect(const QObject* control) {
  OXA_ASSERT(control != nullptr);
  // An absent property reads as 0; 65535 wraps to -1.
  auto read = [control](const char* name) { return int(qint16(control->property(name).toInt())); };
  return QRect(read("GUIXpos"), read("GUIYpos"), read("GUIWidth"), read("GUIHeight"));
}

}  // namespace oxa
