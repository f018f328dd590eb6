# The program's error routine, for errors stopped at Qt's edges.
target_sources(oxa_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ErrorRoutine.h ${CMAKE_CURRENT_LIST_DIR}/ErrorRoutine.cpp
)
