# Opening the program's windows as children of the main window's MDI area.
target_sources(oxa_foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_MDIChildren.h ${CMAKE_CURRENT_LIST_DIR}/OXA_MDIChildren.cpp
)
