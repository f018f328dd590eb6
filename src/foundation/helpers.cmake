# The row duplicator (core), the small SELECT builder of search forms (core) and the progress
# dialog of long loops (GUI).
target_sources(oxa_foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_RowDuplicator_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXA_RowDuplicator_Imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/L1CustomQueryBuilder.h ${CMAKE_CURRENT_LIST_DIR}/L1CustomQueryBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/L1DOAQueryBuilder.h ${CMAKE_CURRENT_LIST_DIR}/L1DOAQueryBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_ProgressDialog.h ${CMAKE_CURRENT_LIST_DIR}/OXA_ProgressDialog.cpp
)
