# Viewer packages are shared libraries that the program loads from its package folder (the folder
# of the program file). A package links the program's shared libraries, so the dynamic loader
# gives it the program's own instances of everything (one meta controller, one registry of each
# kind), never copies.

# oxa_export_for_packages(target): an executable that loads packages. It links the libraries a
# package may use; its own symbols (the shell's) stay its own.
function(oxa_export_for_packages target)
  target_link_libraries(${target} PRIVATE oxa_shell oxa_viewers_common oxa_search_gui oxa_foundation_gui)
endfunction()

# oxa_add_viewer_package(target FILE <file name> [FOLDER <folder>] [VERSION <a.b.c.d>] sources...):
# a package library named as the program knows it (OXAFellesViewer.so, say), put into the folder
# (the program's package folder unless given). It links the frame base of the viewers and, through
# it, the layers. It carries the version stamp that the module version control reads from the file:
# the project's version unless another is given, and the file name as its description and names.
function(oxa_add_viewer_package target)
  cmake_parse_arguments(ARG "" "FILE;FOLDER;VERSION" "" ${ARGN})
  if(NOT ARG_FILE)
    message(FATAL_ERROR "oxa_add_viewer_package(${target}): FILE mangler")
  endif()
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER "${CMAKE_BINARY_DIR}/src/shell")
  endif()
  if(NOT ARG_VERSION)
    set(ARG_VERSION "${PROJECT_VERSION}")
  endif()
  # The four parts of the file version, each 0 to 65535; missing parts are 0.
  if(NOT ARG_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "oxa_add_viewer_package(${target}): ugyldig versjon ${ARG_VERSION}")
  endif()
  string(REPLACE "." ";" _given "${ARG_VERSION}")
  set(_parts "")
  foreach(_i RANGE 3)
    list(LENGTH _given _count)
    set(_part 0)
    if(_i LESS _count)
      list(GET _given ${_i} _part)
      math(EXPR _part "${_part}")
    endif()
    if(_part GREATER 65535)
      message(FATAL_ERROR "oxa_add_viewer_package(${target}): ugyldig versjon ${ARG_VERSION}")
    endif()
    list(APPEND _parts ${_part})
  endforeach()
  list(GET _parts 0 _OXA_STAMP_MAJOR)
  list(GET _parts 1 _OXA_STAMP_MINOR)
  list(GET _parts 2 _OXA_STAMP_RELEASE)
  list(GET _parts 3 _OXA_STAMP_BUILD)
  string(JOIN "." _OXA_STAMP_VERSION ${_parts})
  set(_OXA_STAMP_FILE "${ARG_FILE}")
  set(_stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_versionstamp.cpp")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/OxaPackageStamp.cpp.in" "${_stamp}" @ONLY)
  get_filename_component(_base "${ARG_FILE}" NAME_WE)
  add_library(${target} MODULE ${ARG_UNPARSED_ARGUMENTS} "${_stamp}")
  target_link_libraries(${target} PRIVATE oxa_viewers_common)
  # A symbol a package uses and no library of the program exports would otherwise only fail when
  # the program loads the package.
  target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  oxa_bind_functions_locally(${target})
  # Only the two entry points the program looks up are exported (OXA_VIEWER_PACKAGE marks them).
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    PREFIX "" OUTPUT_NAME "${_base}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${ARG_FOLDER}")
endfunction()
