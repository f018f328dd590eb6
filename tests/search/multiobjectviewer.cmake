# The do-nothing browser for viewers without a host to browse with.
oxa_add_test(search_multiobjectviewer_tests
  ${CMAKE_CURRENT_LIST_DIR}/MultiObjectViewerTest.cpp
  LIBS oxa_search oxa_foundation
)
