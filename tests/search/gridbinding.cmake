# The result grid bound to the metadata model and field layouts.
oxa_add_test(search_gridbinding_tests
  ${CMAKE_CURRENT_LIST_DIR}/QuerySystemTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/QuerySystemTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridBindingTest.cpp
  LIBS oxa_search oxa_foundation oxa_platform_widgets
)
target_include_directories(search_gridbinding_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
