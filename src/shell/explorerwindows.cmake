# The explorer's controls: drop handling and operation menus, content viewers, navigators, the
# explorer window with its open and save dialogs and actions, and the navigator bar's groups.
target_sources(oxa_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_ExplorerViewers.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Explorer_ImpDrop.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Explorer_ImpDrop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Explorer_ImpViewers.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Explorer_ImpViewers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Explorer_ImpNavigators.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Explorer_ImpNavigators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Explorer_ImpWindow.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Explorer_ImpWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Explorer_ImpOutBar.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Explorer_ImpOutBar.cpp
)
