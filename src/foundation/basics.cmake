# The utility library and the framework basics: internal errors, wait cursors, trace client,
# dialogs with memory, framework contracts, string, file and picture helpers.
target_sources(oxa_foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/L1basis.h ${CMAKE_CURRENT_LIST_DIR}/L1basis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Basis_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Basis_Imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_BasisDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/L1DebugWindow.h ${CMAKE_CURRENT_LIST_DIR}/L1DebugWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/L1String.h ${CMAKE_CURRENT_LIST_DIR}/L1String.cpp
  ${CMAKE_CURRENT_LIST_DIR}/L1DBMisc.h ${CMAKE_CURRENT_LIST_DIR}/L1DBMisc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/L1misc.h ${CMAKE_CURRENT_LIST_DIR}/L1misc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/L1StopWatch.h ${CMAKE_CURRENT_LIST_DIR}/L1StopWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Utilities.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Utilities.cpp
)
# The trace client talks to the trace program over D-Bus.
target_link_libraries(oxa_foundation PUBLIC Qt6::DBus)
