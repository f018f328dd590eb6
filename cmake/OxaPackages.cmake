# Viewer packages are shared libraries that the program loads from its package folder (the folder
# of the program file). A package shares the program's own instances of everything: the program
# exports its symbols, holds every object file of its libraries, and a package links none of them.

# The headers a package may use, and Qt; no library of the program.
if(NOT TARGET oxa_package_api)
  add_library(oxa_package_api INTERFACE)
  target_include_directories(oxa_package_api INTERFACE
    $<TARGET_PROPERTY:oxa_platform,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:oxa_foundation,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:oxa_search,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:oxa_viewers_common,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(oxa_package_api INTERFACE Qt6::Widgets Qt6::Xml)
endif()

# oxa_export_for_packages(target): an executable that loads packages: every object file of the
# program's libraries goes in, and their symbols are exported to the packages it loads.
function(oxa_export_for_packages target)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  set(_archives)
  foreach(_lib oxa_shell oxa_viewers_felles oxa_viewers_common oxa_search oxa_foundation oxa_platform_widgets oxa_platform)
    list(APPEND _archives "$<TARGET_FILE:${_lib}>")
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${_archives} "LINKER:--no-whole-archive")
  target_link_libraries(${target} PRIVATE oxa_shell oxa_viewers_felles oxa_viewers_common oxa_search oxa_foundation)
endfunction()

# oxa_add_viewer_package(target FILE <file name> [FOLDER <folder>] sources...): a package library
# named as the program knows it (OXAFellesViewer.so, say), put into the folder (the program's
# package folder unless given).
function(oxa_add_viewer_package target)
  cmake_parse_arguments(ARG "" "FILE;FOLDER" "" ${ARGN})
  if(NOT ARG_FILE)
    message(FATAL_ERROR "oxa_add_viewer_package(${target}): FILE mangler")
  endif()
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER "${CMAKE_BINARY_DIR}/src/shell")
  endif()
  get_filename_component(_base "${ARG_FILE}" NAME_WE)
  add_library(${target} MODULE ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE oxa_package_api)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${_base}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${ARG_FOLDER}")
endfunction()
