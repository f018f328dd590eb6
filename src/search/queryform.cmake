# The query inspector: the search form of typed fields.
target_sources(oxa_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_MetaData_QueryForm.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_MetaData_QueryForm.cpp
)
