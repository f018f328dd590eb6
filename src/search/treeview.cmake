# Metadata-defined trees: node types and relations, tree views and nodes, their events and drag
# objects, the tree list, the tree frame and the browser window.
target_sources(oxa_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Treeview_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Treeview_Imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Treeview_ImpDrag.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Treeview_ImpDrag.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Treeview_DXTreeList.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Treeview_DXTreeList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fra_MetaTreeview.h ${CMAKE_CURRENT_LIST_DIR}/Fra_MetaTreeview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/F_TreeviewBrowser.h ${CMAKE_CURRENT_LIST_DIR}/F_TreeviewBrowser.cpp
)
