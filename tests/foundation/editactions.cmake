# Edit commands routed to the focused control, and table objects on the clipboard.
oxa_add_test(foundation_editactions_tests
  ${CMAKE_CURRENT_LIST_DIR}/MetaDataTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/MetaDataTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditActionsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardTest.cpp
  LIBS oxa_foundation
)
target_include_directories(foundation_editactions_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
