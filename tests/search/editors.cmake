# The editors of search layouts and reference tables, and the object selector, on the demo
# application.
oxa_add_test(search_editors_tests
  ${CMAKE_CURRENT_LIST_DIR}/QuerySystemTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/QuerySystemTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorsFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/SearchTreeLayoutEditorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReferenceTableEditorTest.cpp
  LIBS oxa_search oxa_foundation
)
target_include_directories(search_editors_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(search_editors_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../src/viewers/common)
