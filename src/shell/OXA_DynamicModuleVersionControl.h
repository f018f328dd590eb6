#pragma once
// Module version control: the program and its package files are kept in the database, and every
// client that starts compares its own files with the versions stored there, upgrades them when
// the user agrees, and restarts through the restarter program. The classes are in
// OXA_DynamicModuleVersionControl_Imp.h; this header holds what the start-up and the restarted
// program need without them.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace oxa {

class TOxaLoadableModule;
class TOxaModuleVersionControl;

// The logon a restart hands to the restarted program. It travels through a pipe that the
// restarter and the program inherit, never through a file, a command line or the environment
// (only the number of the pipe's descriptor is in the environment, as OXA_LOGON_FD).
struct TOxaRestartLogon {
  QString User;
  QString Password;
  QString Database;
  bool IsEmpty() const { return User.isEmpty() && Database.isEmpty(); }
};

// In the restarted program: reads the logon the restart handed over, closes the pipe and forgets
// the descriptor, so that a later restart or child does not see it. Empty when there is none.
TOxaRestartLogon TakeHandedOverLogon();
// Whether a restart handed a logon over that TakeHandedOverLogon has not taken yet.
bool HasHandedOverLogon();

// True when the name is a bare file name: not empty, no folder parts, not "." or "..", no
// control characters. Names from the database are checked with it before any file is written.
bool IsBareFileName(const QString& name);

// The command-line parameters kept for a restart: those the program was started with (without
// the program itself), less the logon switch ("-u" or "/u" in any case, and its value), which
// would carry a password.
QStringList ParametersForRestart(const QStringList& arguments);

// The libraries a shared-object file names as required (its DT_NEEDED entries), in the file's
// order; empty for a file that is no 64-bit ELF object of this machine's byte order.
QStringList RequiredLibraries(const QString& path);

// Files of the program loaded into this process: the program file first (the running one unless
// given), then the shared libraries from the program's folder, the packages among them.
QStringList LoadedProgramModules(const QString& applicationFile = {});

// One restart parameter list as one line (blank before each; a parameter with blanks or quotes
// is put in double quotes, a quote in it tripled) and back.
QString JoinRestartParameters(const QStringList& parameters);

}  // namespace oxa
