# The search window's operations, reports and drag and drop, on the demo's photo collection.
oxa_add_test(search_object_commands_tests
  ${CMAKE_CURRENT_LIST_DIR}/QuerySystemTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/QuerySystemTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectCommandsTest.cpp
  LIBS oxa_search oxa_foundation
)
target_include_directories(search_object_commands_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(search_object_commands_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../src/viewers/common)
target_include_directories(search_object_commands_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../platform/widgets)
