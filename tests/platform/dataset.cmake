oxa_add_test(platform_dataset_tests
  db/DataSetTestSupport.h
  db/DataSetTest.cpp
  db/DataSetEditTest.cpp
  db/DataSetLargeTest.cpp
  db/TransactionRuleTest.cpp
  widgets/DataSetModelTest.cpp
  widgets/LogonDialogTest.cpp
  LIBS oxa_platform_widgets
)
