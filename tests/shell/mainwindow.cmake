# The main window with search windows as its children, its layout per user and administration by
# role; the SQL window for readers and writers.
oxa_add_test(shell_mainwindow_tests
  ${PROJECT_SOURCE_DIR}/tests/db/ServerTestSupport.h ${PROJECT_SOURCE_DIR}/tests/db/ServerTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SQLWindowTest.cpp
  LIBS oxa_shell oxa_test_support_search Qt6::Test PkgConfig::LIBPQ
)
target_include_directories(shell_mainwindow_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/db ${PROJECT_SOURCE_DIR}/tests/platform/gui/widgets)

# The main window with the explorer: opening tables and saved lists, the navigator's groups and
# the recently used entries.
oxa_add_test(shell_mainwindow_explorer_tests
  ${PROJECT_SOURCE_DIR}/tests/db/ServerTestSupport.h ${PROJECT_SOURCE_DIR}/tests/db/ServerTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowExplorerTest.cpp
  LIBS oxa_shell oxa_viewers_felles oxa_test_support_search Qt6::Test
)
target_include_directories(shell_mainwindow_explorer_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/db ${PROJECT_SOURCE_DIR}/tests/platform/gui/widgets)
