# Ready sessions for windows: a few logged-on sessions per user, prepared in the background and
# handed to new windows, given back when they close.
target_sources(oxa_foundation_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_SessionPool.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_SessionPool_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXA_SessionPool_Imp.cpp
)
