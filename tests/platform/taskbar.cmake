# The task bar of an MDI area and the merging of menus.
oxa_add_test(platform_taskbar_tests
  ${CMAKE_CURRENT_LIST_DIR}/widgets/TaskBarTest.cpp
  LIBS oxa_platform_widgets Qt6::Test
)
