# The search-and-pick dialog the object viewers pick rows with (GUI).
target_sources(oxa_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_SearchDialog.h ${CMAKE_CURRENT_LIST_DIR}/OXA_SearchDialog.cpp
)
