# The bar of groups that the main window shows at its left edge.
target_sources(oxa_platform_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/widgets/OutBar.h ${CMAKE_CURRENT_LIST_DIR}/widgets/OutBar.cpp
)
