# The search-and-browse window, the standard browse implementation that opens it, and the drag
# cursors.
target_sources(oxa_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/F_NyObjektRedigering.h ${CMAKE_CURRENT_LIST_DIR}/F_NyObjektRedigering.cpp
  ${CMAKE_CURRENT_LIST_DIR}/F_NyObjektRedigering_Layouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/F_NyObjektRedigering_Browser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/F_NyObjektRedigering_Commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/F_NyObjektRedigering_Operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Oxa_StandardBrowseImplementation.h ${CMAKE_CURRENT_LIST_DIR}/Oxa_StandardBrowseImplementation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_CursorsLoad.h ${CMAKE_CURRENT_LIST_DIR}/OXA_CursorsLoad.cpp
)
# The window asks its viewer through the viewer frames' activation contract (header only).
target_include_directories(oxa_search PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../viewers/common)
