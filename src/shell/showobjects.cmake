# The main window's search windows brought to show their rows and focused object at once, and the
# description of what they show.
target_sources(oxa_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXAF_FMainShowObjects.cpp
)
