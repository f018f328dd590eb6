#pragma once
// Starting the program again, for the restarter.

#include <QtCore/QString>

namespace oxainit {

// Starts program with the parameters (one line, blank-separated, double quotes around a parameter
// with blanks, a literal quote tripled inside them) as a new process with this process's
// environment and inherited descriptors; waits for nothing. True when the process started.
bool RunProgram(const QString& program, const QString& parameters);

}  // namespace oxainit
