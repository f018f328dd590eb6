# The row duplicator and the small SELECT builder on the demo database, and the progress dialog.
oxa_add_test(foundation_helpers_tests
  ${CMAKE_CURRENT_LIST_DIR}/RowDuplicatorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomQueryBuilderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgressDialogTest.cpp
  LIBS oxa_foundation Qt6::Test)
