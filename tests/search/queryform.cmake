# The search form on the example application.
oxa_add_test(search_inspector_tests
  ${CMAKE_CURRENT_LIST_DIR}/QuerySystemTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/QuerySystemTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchFormTest.cpp
  LIBS oxa_search oxa_foundation
)
target_include_directories(search_inspector_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
