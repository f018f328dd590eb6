#pragma once
// The foundation's dialogs: message dialogs with memory, the control disabler, and what needs a
// viewer's widget.

#include "OXA_Basis.h"
#include "oxa_foundation_gui_export.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>

class QWidget;

namespace oxa {

// Installs the foundation's dialogs as the user interface of the core half: message boxes, the
// session monitor's questions, the logon dialogs and the windows of background jobs. Runs by
// itself when the application object is made in a program that loads this library.
OXA_FOUNDATION_GUI_EXPORT void InitFoundationGUI();
// The database services' part of it (OXA_DBServicesDialogs.cpp).
OXA_FOUNDATION_GUI_EXPORT void InitDBServicesDialogs();

// The signature under which an answer is remembered: caption, type, the text before its arguments
// are inserted, the button captions, the default index and the cancel index, joined by "#".
OXA_FOUNDATION_GUI_EXPORT QString DialogSignature(const QString& caption, TMsgDlgType dlgType, const QString& text,
                                                  const QStringList& buttonCaptions, int defaultIndex, int cancelIndex);

// Shows a dialog with the buttons (in a row) and answers the 0-based index of the one pressed.
// With a registry key, a check box offers not to show the message again; once ticked, later calls
// with the same signature answer the default index without showing anything.
OXA_FOUNDATION_GUI_EXPORT int ShowDialogWithMemory(const QString& caption, TMsgDlgType dlgType, const QString& text,
                                                   const QVariantList& args, const QStringList& buttonCaptions,
                                                   int defaultIndex, int cancelIndex, const QString& registryKey);

// The simpler sibling: no icon, no default button, no memory.
OXA_FOUNDATION_GUI_EXPORT int ShowButtonDialog(const QString& caption, const QString& text,
                                               const QStringList& buttonCaptions, int cancelIndex);

// Forgets every remembered answer under the key. A value that is not "Msg" followed by a number
// raises "Ukjent registernøkkel [<name>]" and nothing is forgotten.
OXA_FOUNDATION_GUI_EXPORT void ClearDialogMemory(const QString& registryKey);

// Yes answers true, No false; Cancel raises the silent abort.
OXA_FOUNDATION_GUI_EXPORT bool ConfirmYesNoCancel(const QString& text);

// A new disabler that at once disables everything on the form but the control.
OXA_FOUNDATION_GUI_EXPORT std::shared_ptr<IOXAControlDisabler> CreateControlDisabler(QWidget* form, QWidget* control);

// The class name of the control the viewer docks; viewer and control must exist.
OXA_FOUNDATION_GUI_EXPORT QString GetViewerClassName(IOXAObjectViewer* viewer);

}  // namespace oxa
