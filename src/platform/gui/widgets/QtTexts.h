#pragma once
// Qt's own texts (the file dialog, the standard buttons, the edit menus, the print preview) in
// Bokmål, the program's language. Qt's Bokmål catalogue is used where the system has it; where it
// has only the Nynorsk one, a table of the program's own gives the Bokmål words of the dialogs
// users meet, and Nynorsk stands in for the rest.

#include "oxa_platform_gui_export.h"
#include <QtCore/QString>

#include <vector>

namespace oxa::widgets {

// Installs the translator once; false when the system has no Norwegian catalogue of Qt's at all,
// and Qt then speaks English.
OXA_PLATFORM_GUI_EXPORT bool InstallQtTexts();

// The program's own Bokmål for Qt's texts: the context and source text Qt asks with, and the words.
struct QtText {
  const char* context;
  const char* source;
  QString bokmal;
};
OXA_PLATFORM_GUI_EXPORT const std::vector<QtText>& BokmalQtTexts();

}  // namespace oxa::widgets
