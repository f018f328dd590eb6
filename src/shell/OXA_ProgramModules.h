#pragma once
// How the program comes up and goes down: one initialisation per module, called in one fixed order
// (the table in OXA_ProgramModules.cpp), then the main routine, then the finalisations in the
// reverse order. Nothing relies on static initialisers.
//
// The main routine (the main window and its message loop) is registered by a module
// initialisation with SetMainRoutine; with none registered the program ends in order once every
// module has started, with exit code 0.
//
// "--startup-check" makes the program end after the initialisations instead of running the main
// routine: it prints one line on standard output ("oppstart: ferdig; ...") when start-up completed
// with the model loaded, answers every dialog itself (its text goes to standard error), and exits
// with 0 when start-up completed, 1 when it did not.
//
// "--open PATH" (any number of times) opens explorer objects once the main window shows, as a
// double-click in the explorer would: PATH names the object by the names from the explorer's root
// down, separated by "/" ("Datakilder/Eksempel/Ting", "Utvalg/Registrator/Arbeidslister/...").
// "--main-window-check" runs the main window unattended: once it has opened its windows and their
// searches are done, it prints one line ("hovudvindauge: ...", see DescribeMainWindow) and closes.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

class QMainWindow;

namespace oxa {

// Thrown to end the program at once and in order: the finalisations of the modules started so far
// run, and the program exits with the code. Not an error: no handler of the program catches it.
struct EOxaProgramEnd {
  int ExitCode = 0;
};

// Ends the program for a restart once the restarter runs. Before the message loop runs (an upgrade
// at start-up) it throws EOxaProgramEnd. Inside the loop nothing may be thrown through Qt: the
// modal windows close, then the windows, and the loop ends with exit code 0, so that the main
// routine returns and the modules finalise in order while the restarter waits.
void EndProgramForRestart();

// The main routine: runs the program and answers its exit code. Registered by a module
// initialisation; the last registration wins; an empty routine clears it.
using TOxaMainRoutine = std::function<int()>;
void SetMainRoutine(TOxaMainRoutine routine);
bool HasMainRoutine();

// Whether the program runs as a start-up check (see above).
bool IsStartupCheck();
// The paths given with --open, in order.
QStringList OpenOptionPaths(const QStringList& arguments);

// Called in a main-window check once the window has opened what it was asked to and settled,
// before the line is printed and the window closes, in the program's own message loop: a test of
// the whole program looks at the server there and acts on the window as a user would. Empty: none.
using TOxaMainWindowCheckHook = std::function<void(QMainWindow*)>;
void SetMainWindowCheckHook(TOxaMainWindowCheckHook hook);

// One module's start and end; either may be empty.
struct TOxaProgramModule {
  const char* Name;
  void (*Initialize)();
  void (*Finalize)();
};

// The program's modules in the order they start.
const std::vector<TOxaProgramModule>& ProgramModules();

// Loads Qt's own texts (the standard buttons of message boxes, the file and print dialogs) in
// Qt's own texts in Bokmål, the program's language (widgets::InstallQtTexts): Qt's Bokmål
// catalogue where it is installed, else the program's Bokmål for the dialogs users meet in front of
// Qt's Nynorsk. False when no Norwegian catalogue of Qt's is installed. Once per application
// object; called by RunProgram.
bool InstallQtTranslations();

// Runs the program: makes the application object, starts the modules in order, runs the main
// routine (or the start-up check), finalises the modules started, in reverse order; answers the
// exit code.
int RunProgram(int argc, char** argv);

}  // namespace oxa
