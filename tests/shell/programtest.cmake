# Included where program tests are made (the archive's tests come before the shell's).
include_guard(GLOBAL)

# oxa_add_program_test(target source PACKAGES packages...): the program run in the test's own
# process, through its own start-up, so that the test can act on its windows. Its own entry point:
# the program makes the application object. It lies beside the program, whose package folder, with
# the packages named built into it, is then its own.
function(oxa_add_program_test target source)
  cmake_parse_arguments(ARG "" "" "PACKAGES" ${ARGN})
  oxa_add_test(${target} ${source} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ProgramHome.h PROGRAM_MAIN
    LIBS oxa_shell Qt6::Test)
  oxa_export_for_packages(${target})
  if(ARG_PACKAGES)
    add_dependencies(${target} ${ARG_PACKAGES})
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/src/shell)
endfunction()
