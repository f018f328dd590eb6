# Saved lists, catalogues, shortcuts and searchable tables of the explorer on the demo database,
# with its two users, and the list windows they open.
oxa_add_test(shell_lists_tests
  ${CMAKE_CURRENT_LIST_DIR}/ListsTest.cpp
  LIBS oxa_shell oxa_test_support_search Qt6::Test
)
target_include_directories(shell_lists_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/gui/widgets)
