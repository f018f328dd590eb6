/*
 * Writes defaults into the process environment, where an empty variable counts as unset; the
 * cluster's values are compiled in.
 */
#include "TestEnvironment.h"

#include <QtCore/QtGlobal>

#include <cstring>

namespace oxa::test {
namespace {
void setDefault(const char* name, const char* value) {
  if (qEnvironmentVariableIsEmpty(name)) qputenv(name, value);
}
}  // namespace

void prepareTestEnvironment(int argc, char** argv) {
  setDefault("QT_QPA_PLATFORM", "offscreen");
#ifdef OXA_TEST_PGHOST
  setDefault("PGHOST", OXA_TEST_PGHOST);
  setDefault("PGPORT", OXA_TEST_PGPORT);
  setDefault("PGUSER", "postgres");
  setDefault("OXA_TEST_ARTIFACTS", OXA_TEST_ARTIFACTS);
#endif
  if (argc > 0 && qEnvironmentVariableIsEmpty("OXA_TEST_DATABASE")) {
    // Keeps what follows the last slash: build/tests/ViewerTest gives ViewerTest, and a name
    // without a slash is used whole.
    const char* slash = std::strrchr(argv[0], '/');
    qputenv("OXA_TEST_DATABASE", slash ? slash + 1 : argv[0]);
  }
}

}  // namespace oxa::test
