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
