# The main window with its menus, task bar and navigator, the main routine, the broadcast dialog
# and the SQL window.
target_sources(oxa_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXAF_FMain.h
  ${CMAKE_CURRENT_LIST_DIR}/OXAF_FMain_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXAF_FMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXAF_FMainObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXAF_FSQL.h ${CMAKE_CURRENT_LIST_DIR}/OXAF_FSQL.cpp
)
