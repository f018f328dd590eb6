# The result grid over data sets: columns, sorting, marking, footer count, grouping, best fit, and
# the navigator bar, and its export to HTML and to Excel workbooks.
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
target_sources(oxa_platform_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/widgets/DataGrid.h ${CMAKE_CURRENT_LIST_DIR}/widgets/DataGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/DataNavigator.h ${CMAKE_CURRENT_LIST_DIR}/widgets/DataNavigator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/L1ExpressGrid.h ${CMAKE_CURRENT_LIST_DIR}/widgets/L1ExpressGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/GridExport.h ${CMAKE_CURRENT_LIST_DIR}/widgets/GridExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/D_L1ExpressGridExport.h ${CMAKE_CURRENT_LIST_DIR}/widgets/D_L1ExpressGridExport.cpp
)
target_link_libraries(oxa_platform_widgets PRIVATE PkgConfig::XLSXWRITER)
