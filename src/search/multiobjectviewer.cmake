# The do-nothing browser for viewers that have no host to browse with.
target_sources(oxa_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Oxa_MultiObjectViewer.h ${CMAKE_CURRENT_LIST_DIR}/Oxa_MultiObjectViewer.cpp
)
