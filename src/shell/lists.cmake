# Saved lists, the list open dialog, and the explorer's database objects (catalogues, lists and
# shortcuts, searchable tables, tools, reports, dialog filters). Stored queries become SQL through
# the query system, and lists open in the search window.
target_link_libraries(oxa_shell PUBLIC oxa_search_gui)
target_sources(oxa_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_DBList.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_DBList_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXA_DBList_Imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_ExplorerDB.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_ExplorerDB_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXA_ExplorerDB_Imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_ExplorerDBDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_ExplorerDBFilters.h ${CMAKE_CURRENT_LIST_DIR}/OXA_ExplorerDBFilters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_DBListOpenDialog.h ${CMAKE_CURRENT_LIST_DIR}/OXA_DBListOpenDialog.cpp
)
