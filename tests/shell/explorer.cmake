# The per-user settings register against the demo database, the post office, and the explorer's
# nodes and controllers.
oxa_add_test(shell_register_tests
  ${CMAKE_CURRENT_LIST_DIR}/DBRegisterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PostOfficeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExplorerTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/db/ServerTestSupport.h ${PROJECT_SOURCE_DIR}/tests/db/ServerTestSupport.cpp
  LIBS oxa_shell
)
target_include_directories(shell_register_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/db)
