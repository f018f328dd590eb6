# The task bar of an MDI area and the merging of MDI children's menus into the main menu.
target_sources(oxa_platform_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/widgets/llTaskBar.h ${CMAKE_CURRENT_LIST_DIR}/widgets/llTaskBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/MenuMerge.h ${CMAKE_CURRENT_LIST_DIR}/widgets/MenuMerge.cpp
)
