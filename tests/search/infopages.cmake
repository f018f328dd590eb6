# Information pages of object types.
oxa_add_test(search_infopages_tests
  ${PROJECT_SOURCE_DIR}/tests/foundation/MetaDataTestSupport.h ${PROJECT_SOURCE_DIR}/tests/foundation/MetaDataTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InfoPagesTest.cpp
  LIBS oxa_search oxa_foundation
)
target_include_directories(search_infopages_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/foundation)
