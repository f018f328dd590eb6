# The result grid bound to the metadata model and field layouts.
target_sources(oxa_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_MetaData_ExpressGrid.h ${CMAKE_CURRENT_LIST_DIR}/OXA_MetaData_ExpressGrid.cpp
)
target_link_libraries(oxa_search PUBLIC oxa_platform_widgets)
