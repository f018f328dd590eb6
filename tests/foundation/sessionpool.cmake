# Ready sessions for windows: what a window gets, what comes back, what is never handed out, and
# that the pool logs everything off.
oxa_add_test(foundation_sessionpool_tests
  ${CMAKE_CURRENT_LIST_DIR}/core/SessionPoolTest.cpp
  LIBS oxa_foundation_core
)
