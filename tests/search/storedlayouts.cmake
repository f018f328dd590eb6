# Stored field layouts through the controller bound to a session.
oxa_add_test(search_stored_layouts_tests
  ${CMAKE_CURRENT_LIST_DIR}/QuerySystemTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/QuerySystemTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoredLayoutsTest.cpp
  LIBS oxa_search oxa_foundation
)
target_include_directories(search_stored_layouts_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
