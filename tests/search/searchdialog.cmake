# The search-and-pick dialog on places of the test database.
oxa_add_test(search_pick_dialog_tests
  ${CMAKE_CURRENT_LIST_DIR}/SearchDialogTest.cpp
  LIBS oxa_search oxa_foundation Qt6::Test
)
