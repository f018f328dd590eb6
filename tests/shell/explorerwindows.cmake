# The explorer's controls: drops and operation menus, content viewers, navigators, the explorer
# window and its dialogs, and the navigator bar.
oxa_add_test(shell_explorerwindows_tests
  ${CMAKE_CURRENT_LIST_DIR}/ExplorerTestModel.h
  ${CMAKE_CURRENT_LIST_DIR}/ExplorerDropTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExplorerWindowTest.cpp
  LIBS oxa_shell Qt6::Test
)
target_include_directories(shell_explorerwindows_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
