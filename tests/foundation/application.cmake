# The registered application object and its event-handler lists.
oxa_add_test(foundation_application_test
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationEventsTest.cpp
  LIBS oxa_foundation)
