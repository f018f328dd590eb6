# The search-and-browse window on the example application, opened through the meta controller.
oxa_add_test(search_browse_window_tests
  ${CMAKE_CURRENT_LIST_DIR}/QuerySystemTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/QuerySystemTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrowseWindowFixture.h ${CMAKE_CURRENT_LIST_DIR}/BrowseWindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrowseWindowLayoutsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ViewerBrowserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrowseWindowCommandsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrowseWindowUseTest.cpp
  LIBS oxa_search oxa_foundation
)
target_include_directories(search_browse_window_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(search_browse_window_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../src/viewers/common)
target_include_directories(search_browse_window_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../platform/widgets)
