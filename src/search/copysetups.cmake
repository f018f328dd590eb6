# Copy set-ups: the model, its XML and the row duplicators of a viewer's data sets (core).
target_sources(oxa_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Kopieringsoppsett.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Kopieringsoppsett_Imp.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Kopieringsoppsett.cpp
)
# The picker and the editor of copy set-ups (GUI).
target_sources(oxa_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/F_Kopieringsoppsett.h ${CMAKE_CURRENT_LIST_DIR}/F_Kopieringsoppsett_Imp.h
  ${CMAKE_CURRENT_LIST_DIR}/F_Kopieringsoppsett.cpp
)
