# The table-node list, field layouts and their XML, and the meta controller.
target_sources(oxa_foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_TableNodes.h ${CMAKE_CURRENT_LIST_DIR}/OXA_TableNodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_FieldLayout.h ${CMAKE_CURRENT_LIST_DIR}/OXA_FieldLayout_Imp.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_FieldLayout_Imp.cpp
)
