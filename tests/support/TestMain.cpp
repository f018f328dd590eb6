// Test entry point: a QApplication (the offscreen platform in test runs) around GoogleTest, so
// tests can use widgets, timers and queued calls.
#include "TestEnvironment.h"

#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  oxa::test::prepareTestEnvironment(argc, argv);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
