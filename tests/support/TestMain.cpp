// Test entry point: a QApplication (the offscreen platform in test runs) around GoogleTest, so
// tests can use widgets, timers and queued calls.
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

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
  setDefault("OXA_TEST_DATABASE", OXA_TEST_DATABASE);
#endif
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
