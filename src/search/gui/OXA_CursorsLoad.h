#pragma once
// The program's drag cursors under fixed numbers: a single and a multiple drag, each with a plus
// (copy) and a minus (remove) sign.

#include "oxa_search_gui_export.h"
#include <QtGui/QCursor>

#include <optional>

namespace oxa {

enum : int {
  // The saved lists' cursors: objects added to a list, a list moved to another catalogue.
  crOxaListAdd = 11,
  crOxaListMove = 12,
  crOxaDragPlus = 201,
  crOxaDragMinus = 202,
  crOxaMultiDragPlus = 203,
  crOxaMultiDragMinus = 204,
};

// Registers the four cursors (32 x 32, monochrome, hot spot at the top left).
OXA_SEARCH_GUI_EXPORT void InitOXA_CursorsLoad();
// Registers the saved lists' two cursors, alike in size and hot spot.
OXA_SEARCH_GUI_EXPORT void InitOXA_ListCursors();
// The cursor registered under the number; nothing when none is.
OXA_SEARCH_GUI_EXPORT std::optional<QCursor> OxaScreenCursor(int number);
// The cursor under the number, or the default arrow when none is registered.
OXA_SEARCH_GUI_EXPORT QCursor OxaCursorOrDefault(int number);

}  // namespace oxa
