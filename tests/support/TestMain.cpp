// Test entry point: a QApplication (the offscreen platform in test runs) around GoogleTest, so
// tests can use widgets, timers and queued calls.
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <cstring>

namespace {
void setDefault(const char* name, const char* value) {
  if (qEnvironmentVariableIsEmpty(name)) qputenv(name, value);
}
}  // namespace

int main(int argc, char** argv) {
  setDefault("QT_QPA_PLATFORM", "offscreen");
#ifdef OXA_TEST_PGHOST
  setDefault("PGHOST", OXA_TEST_PGHOST);
  setDefault("PGPORT", OXA_TEST_PGPORT);
  setDefault("PGUSER", "postgres");
  setDefault("OXA_TEST_ARTIFACTS", OXA_TEST_ARTIFACTS);
#endif
  // Each test binary has a database of its own, named after the binary, so that this file is
  // compiled once for all of them.
  if (argc > 0 && qEnvironmentVariableIsEmpty("OXA_TEST_DATABASE")) {
    const char* slash = std::strrchr(argv[0], '/');
    qputenv("OXA_TEST_DATABASE", slash ? slash + 1 : argv[0]);
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
