# Table operations: the operation system of a model and the questions asked before a run.
target_sources(oxa_foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_MetaData_Operations_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXA_MetaData_Operations_Imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/F_BekreftOperasjon.h ${CMAKE_CURRENT_LIST_DIR}/F_BekreftOperasjon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/F_BekreftDrastiskOperasjon.h ${CMAKE_CURRENT_LIST_DIR}/F_BekreftDrastiskOperasjon.cpp
)
