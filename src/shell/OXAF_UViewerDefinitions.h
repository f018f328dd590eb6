#pragma once
// The viewer registry: which viewer (a frame class of a viewer package) may show the objects of
// which table, with what priority, as the database's app__tabell_viewer says; and the list of the
// viewer packages the program has loaded. Viewer packages are shared libraries, loaded only from
// the program's package folder (the folder of the program file), never from anywhere else.
// The classes are in OXAF_UViewerDefinitions_Imp.h. Main thread only.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace oxa {

class IOXAApplication;

// Keeps the host and makes the connection list and the package list (once, from the main data
// module's start).
void InitializeViewerDefinitions(IOXAApplication* host);
// The module's own initialisation: a trace line only (its lists exist since the data module's).
void InitOXAF_UViewerDefinitions();
// Frees both lists (the packages let go of their package objects) and forgets the host.
void FinalizeOXAF_UViewerDefinitions();

// The folder packages are loaded from: the program's own folder.
QString OxaPackageDirectory();

// The package files the program knows, in the order they are registered at start-up.
const QStringList& OxaKnownPackageFiles();

// Opens the libraries of the known packages on a thread of its own while the program logs on and
// reads its model: they and the libraries they need are most of what the program loads, and
// opening them is work for the processor while logging on is waiting for the server. Registering
// them (RegisterStaticPackages) waits for the thread and finds them open. Nothing of a package
// runs but its libraries' own initialisation.
void PreloadStaticPackages();
// Waits for the thread and lets go of its handles (the libraries stay loaded).
void ReleasePreloadedPackages();

// Loads and registers each known package whose file is in the package folder, in the order above;
// a package already in the list is left as it is. Runs as the last module initialisation, and
// again when the viewer connections are read anew after the packages were let go.
void RegisterStaticPackages();

// The viewer class names of a package file, joined by ", " as the package answers them: the file
// is loaded, its RegisterPackage is given the host and the package object it answers is let go of
// again (UnRegisterPackage). Empty when the file is no library or exports no RegisterPackage. The
// library stays loaded for the rest of the run, as every package the program loads does.
QString ReadPackageViewerNames(const QString& filePath, IOXAApplication* host);

// Where a package that cannot be used is reported (named by the database but missing, outside the
// package folder, failing to load). Each package is reported once per run. Without a sink the
// report goes to the trace and the program's error output.
using TOxaPackageReportSink = std::function<void(const QString& packageName, const QString& message)>;
void SetPackageReportSink(TOxaPackageReportSink sink);

}  // namespace oxa
