# Metadata-defined trees: node types, the tree list, events, drags and the browser window.
oxa_add_test(search_treeview_tests
  ${CMAKE_CURRENT_LIST_DIR}/TreeviewTest.cpp
  LIBS oxa_search oxa_foundation Qt6::Test
)
