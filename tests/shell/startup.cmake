# The program started against the test database, and the main data module with the viewer registry
# and a viewer package library of the tests' own.
oxa_add_test(shell_startup_tests ${CMAKE_CURRENT_LIST_DIR}/StartupTest.cpp LIBS Qt6::Core)
add_dependencies(shell_startup_tests oxa oxa_felles_viewer_package)
target_compile_definitions(shell_startup_tests PRIVATE OXA_TEST_PROGRAM="$<TARGET_FILE:oxa>")

# The package lies in the test program's folder, which is the package folder of that program.
oxa_add_viewer_package(oxa_test_viewer_package FILE OXATestViewer.so FOLDER ${CMAKE_CURRENT_BINARY_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/TestViewerPackage.cpp)
oxa_add_test(shell_viewer_tests ${CMAKE_CURRENT_LIST_DIR}/ViewerRegistryTest.cpp LIBS oxa_shell Qt6::Test)
oxa_export_for_packages(shell_viewer_tests)
add_dependencies(shell_viewer_tests oxa_test_viewer_package)

# The program run in the test's own process, through its own start-up, with the sessions it leaves
# on the server looked at between the user's actions. Its own entry point: the program makes the
# application object. It lies beside the program, whose package folder (the common viewer package)
# is then its own.
oxa_add_test(shell_idle_sessions_tests ${CMAKE_CURRENT_LIST_DIR}/IdleSessionsTest.cpp LIBS oxa_shell Qt6::Test)
oxa_export_for_packages(shell_idle_sessions_tests)
add_dependencies(shell_idle_sessions_tests oxa_felles_viewer_package)
set_target_properties(shell_idle_sessions_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/src/shell)
target_compile_definitions(shell_idle_sessions_tests PRIVATE
  OXA_TEST_PGHOST="${OXA_TEST_CLUSTER_DIR}/socket"
  OXA_TEST_PGPORT="${OXA_TEST_PORT}"
  OXA_TEST_ARTIFACTS="${CMAKE_BINARY_DIR}/test-artifacts")

# The program with every viewer package it knows, in the test's own process beside the program, so
# that the package folder with all the packages is its own.
oxa_add_test(shell_program_packages_tests ${CMAKE_CURRENT_LIST_DIR}/ProgramPackagesTest.cpp LIBS oxa_shell Qt6::Test)
oxa_export_for_packages(shell_program_packages_tests)
add_dependencies(shell_program_packages_tests
  oxa_felles_viewer_package oxa_translation_viewer_package oxa_systemsak_viewer_package
  oxa_mediagrupper_viewer_package oxa_wekinfo_viewer_package oxa_kirkesamlingen_viewer_package
  oxa_bygdesamlingen_viewer_package oxa_viewers_tekstilsamlingen_package oxa_viewers_enkeletnografi_package
  oxa_topark_viewer_package oxa_toparksak_viewer_package oxa_museum_systemsak_viewer_package
  oxa_odontologi_viewer_package oxa_arkiv_viewer_package oxa_kunsthistorie_viewer_package
  oxa_kunsthistorieperson_viewer_package oxa_kunstsamling_viewer_package oxa_histkunstsku_viewer_package)
set_target_properties(shell_program_packages_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/src/shell)
target_compile_definitions(shell_program_packages_tests PRIVATE
  OXA_TEST_PGHOST="${OXA_TEST_CLUSTER_DIR}/socket"
  OXA_TEST_PGPORT="${OXA_TEST_PORT}"
  OXA_TEST_ARTIFACTS="${CMAKE_BINARY_DIR}/test-artifacts")
