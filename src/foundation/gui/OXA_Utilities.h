#pragma once
// A drag-start detector that keeps the window's other events flowing while it waits, and bitmaps
// kept as hexadecimal text in the program.

#include "oxa_foundation_gui_export.h"
#include <QtCore/QPoint>
#include <QtCore/QString>

class QImage;
class QWidget;

namespace oxa::OXA_Utilities {

// Captures the mouse for the window and waits: true as soon as the pointer leaves the system's
// drag distance around the point (window coordinates); false when a button is released, the
// window loses the mouse or the application quits first. Other events are handled meanwhile.
// Writes "DragDetectPlus start" and "DragDetectPlus end" to the trace.
OXA_FOUNDATION_GUI_EXPORT bool DragDetectPlus(QWidget* window, const QPoint& point);

// Reads the text as pairs of hexadecimal digits (an odd last character is ignored) and loads the
// bytes, a bitmap file, into the bitmap. A pair that is not hexadecimal raises
// "'$<pair>' is not a valid integer value"; bytes that are no bitmap raise "Bitmap image is not
// valid".
OXA_FOUNDATION_GUI_EXPORT void LoadBitmapFromHex(const QString& hexText, QImage& bitmap);

}  // namespace oxa::OXA_Utilities
