# Start-up: the order of the modules, the splash window, the main data module and the viewer
# registry; and the program itself, which loads the viewer packages.
include(${PROJECT_SOURCE_DIR}/cmake/OxaPackages.cmake)

target_sources(oxa_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_ProgramModules.h ${CMAKE_CURRENT_LIST_DIR}/OXA_ProgramModules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXAF_FSplash.h ${CMAKE_CURRENT_LIST_DIR}/OXAF_FSplash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXAF_DMain.h
  ${CMAKE_CURRENT_LIST_DIR}/OXAF_DMain_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXAF_DMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXAF_UViewerDefinitions.h
  ${CMAKE_CURRENT_LIST_DIR}/OXAF_UViewerDefinitions_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXAF_UViewerDefinitions.cpp
)
target_link_libraries(oxa_shell PUBLIC oxa_search_gui oxa_viewers_common)

add_executable(oxa ${CMAKE_CURRENT_LIST_DIR}/oxa_main.cpp)
oxa_export_for_packages(oxa)
