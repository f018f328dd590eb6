# Errors met in the grid reach the program's error routine.
oxa_add_test(platform_error_tests
  ${CMAKE_CURRENT_LIST_DIR}/widgets/DataGridErrorTest.cpp
  LIBS oxa_platform_widgets Qt6::Test
)
