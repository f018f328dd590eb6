# Tests of the utility library and the framework basics.
oxa_add_test(foundation_basics_test
  ${CMAKE_CURRENT_LIST_DIR}/BasicsTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/BasicsTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BasisTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameworkTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DebugWindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UtilitiesTest.cpp
  LIBS oxa_foundation Qt6::Test Qt6::DBus)
target_include_directories(foundation_basics_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
