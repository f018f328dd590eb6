// Entry point of the tests that run the whole program in their own process, through its own
// start-up: the program makes its own application object, so no other may exist before it.
#include "TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  oxa::test::prepareTestEnvironment(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
