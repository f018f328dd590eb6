#pragma once
#include "oxa_platform_gui_export.h"
// Line edits' panels drawn once for each look and size, and copied after that.
//
// A viewer shows its record in some dozens of line edits, and a step to the next record repaints
// every one whose text changed. The style draws an edit's panel as an antialiased rounded outline
// over a fill, which costs the painting thread several times what the edit's text costs. The panel
// depends only on the edit's size, state, palette and direction: drawn once into a picture, it is
// copied from then on, and looks as the style draws it. A group box's frame, which the fusion style
// draws from a picture it reads anew each time, is drawn from a picture read once; where a box is
// painted again only under a control inside it, it is filled with the colour its frame shows there.
// Header sections, drawn again the same at every reset of a view's rows, are copied from pictures
// too.

class QStyle;

namespace oxa::widgets {

// A style over base (which it takes) that draws line edits' panels and group boxes' frames from its
// pictures, fills group boxes' insides, and draws header sections from pictures.
OXA_PLATFORM_GUI_EXPORT QStyle* NewPanelCacheStyle(QStyle* base);

// The application's style from now on draws those from pictures; once is enough.
// Before the first window is made: a change of the application's style polishes every widget again.
OXA_PLATFORM_GUI_EXPORT void UsePanelCache();

}  // namespace oxa::widgets
