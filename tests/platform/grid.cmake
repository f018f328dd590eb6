# The result grid and its export.
find_package(ZLIB REQUIRED)
oxa_add_test(platform_grid_tests
  ${CMAKE_CURRENT_LIST_DIR}/widgets/ZipReader.h
  ${CMAKE_CURRENT_LIST_DIR}/widgets/DataGridTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/GridExportTest.cpp
  LIBS oxa_platform_widgets ZLIB::ZLIB
)
target_include_directories(platform_grid_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/widgets)
