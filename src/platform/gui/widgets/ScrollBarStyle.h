#pragma once
#include "oxa_platform_gui_export.h"
// Scroll bars that look as the application's style draws them, painted in bands.
//
// The raster engine hands a fill of a hundred lines or more to other threads in bands of 64 lines
// and waits for them. A scroll bar's groove and slider are such fills, narrow and tall: the work of
// each band is a few hundred pixels, and waking the threads costs far more than that, most of all
// in a virtual machine. A list that shows a long result repaints its scroll bar whenever the
// result's length changes. Drawn band by band into images of its own, every fill stays on the
// painting thread.

class QAbstractScrollArea;
class QScrollBar;

namespace oxa::widgets {

// The area's two scroll bars are painted in bands.
OXA_PLATFORM_GUI_EXPORT void PaintScrollBarsInBands(QAbstractScrollArea* area);
// The one scroll bar.
OXA_PLATFORM_GUI_EXPORT void PaintInBands(QScrollBar* bar);

}  // namespace oxa::widgets
