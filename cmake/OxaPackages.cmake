# Viewer packages are shared libraries that the program loads from its package folder (the folder
# of the program file). A package links the program's shared libraries, so the dynamic loader
# gives it the program's own instances of everything (one meta controller, one registry of each
# kind), never copies.

# oxa_export_for_packages(target): an executable that loads packages. It links the libraries a
# package may use; its own symbols (the shell's) stay its own.
function(oxa_export_for_packages target)
  target_link_libraries(${target} PRIVATE oxa_shell oxa_viewers_common oxa_search_gui oxa_foundation_gui)
endfunction()

# oxa_add_viewer_package(target FILE <file name> [FOLDER <folder>] sources...): a package library
# named as the program knows it (OXAFellesViewer.so, say), put into the folder (the program's
# package folder unless given). It links the frame base of the viewers and, through it, the layers.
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
  target_link_libraries(${target} PRIVATE oxa_viewers_common)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${_base}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${ARG_FOLDER}")
endfunction()
