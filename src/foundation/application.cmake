# The application shell's contracts: the registered application object and its event-handler lists.
target_sources(oxa_foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Application.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Application_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Application_Imp.cpp
)
