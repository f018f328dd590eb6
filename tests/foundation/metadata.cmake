# Writers and XML helpers.
oxa_add_test(foundation_writer_tests
  ${CMAKE_CURRENT_LIST_DIR}/WriterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManualXMLWriterTest.cpp
  LIBS oxa_foundation
)

# The metadata model: built from given rows and from the demo database, graphic symbols, table
# icons, object lists and drag objects.
oxa_add_test(foundation_metadata_tests
  ${CMAKE_CURRENT_LIST_DIR}/MetaDataTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/MetaDataTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetaDataModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetaDataLoadTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphicSymbolsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectListsTest.cpp
  LIBS oxa_foundation
)
target_include_directories(foundation_metadata_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
