#pragma once
// Where a test binary finds its database cluster, its database and the folder for what a person
// may look at after the run: set before anything reads them, unless the environment names them.

namespace oxa::test {

// Runs offscreen against the cluster of this build folder, as its superuser, on a database named
// after the binary (so that every binary has one of its own and the entry points are compiled once
// for all of them), with screenshots going to the build folder's test-artifacts.
void prepareTestEnvironment(int argc, char** argv);

}  // namespace oxa::test
