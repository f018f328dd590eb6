# Search windows opened on ready sessions: each its own, given back when it closes.
oxa_add_test(search_windowsessions_tests
  ${CMAKE_CURRENT_LIST_DIR}/BrowseWindowFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/gui/WindowSessionsTest.cpp
  LIBS oxa_test_support_search oxa_viewers_common Qt6::Test
)
