# Edit commands routed to the focused control, and table objects on the clipboard.
target_sources(oxa_foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Oxa_Actions.h ${CMAKE_CURRENT_LIST_DIR}/Oxa_Actions_Imp.h
  ${CMAKE_CURRENT_LIST_DIR}/Oxa_Actions_Imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Oxa_ClipBrd.h ${CMAKE_CURRENT_LIST_DIR}/Oxa_ClipBrd.cpp
)
