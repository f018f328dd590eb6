#pragma once
// The folder a file dialog opens in: the one the user last chose a file in for the same purpose,
// else the user's home, never the folder the program was started from. A dialog whose caller gave
// it a folder of its own opens there. The folders are kept per user (organisation "OXA", group
// `Software/OXA/FileDialogs`), so they outlast the program.
//
// Every file dialog of the program goes through here: the program watches for file dialogs being
// shown (InstallFileDialogFolders), and the program's modal dialog routine prepares a file dialog
// before it runs or a responder answers it (PrepareFileDialog).

#include "oxa_platform_gui_export.h"
#include <QtCore/QString>

class QFileDialog;

namespace oxa::widgets {

// Names the purpose of a dialog (a file export, the copy of a picture); without it the purpose is
// the dialog's caption, whether it opens or saves, and its file types.
void SetFileDialogPurpose(QFileDialog& dialog, const QString& purpose);
OXA_PLATFORM_GUI_EXPORT QString FileDialogPurpose(const QFileDialog& dialog);

// Opens the dialog in its purpose's folder, unless its caller gave it a folder, and keeps the
// folder of what the user picks; once per dialog, later calls do nothing.
OXA_PLATFORM_GUI_EXPORT void PrepareFileDialog(QFileDialog& dialog);

// Keeps the folder of a file the user chose in a prepared dialog that was answered without being
// accepted (a chooser standing in for the user); an accepted dialog keeps it by itself.
void RememberFileDialogChoice(const QFileDialog& dialog, const QString& chosenPath);

// Prepares every file dialog of the application as it is shown.
OXA_PLATFORM_GUI_EXPORT void InstallFileDialogFolders();

// The folder a dialog of the purpose opens in.
OXA_PLATFORM_GUI_EXPORT QString FileDialogFolder(const QString& purpose);

}  // namespace oxa::widgets
