# The program started against the test database, and the main data module with the viewer registry
# and a viewer package library of the tests' own.
oxa_add_test(shell_startup_tests ${CMAKE_CURRENT_LIST_DIR}/StartupTest.cpp LIBS Qt6::Core)
add_dependencies(shell_startup_tests oxa oxa_felles_viewer_package)
target_compile_definitions(shell_startup_tests PRIVATE OXA_TEST_PROGRAM="$<TARGET_FILE:oxa>")

# The package lies in the test program's folder, which is the package folder of that program. The
# test packages keep a version of their own, apart from the program's.
oxa_add_viewer_package(oxa_test_viewer_package FILE OXATestViewer.so FOLDER ${CMAKE_CURRENT_BINARY_DIR}
  VERSION 1.0.0.0 ${CMAKE_CURRENT_LIST_DIR}/TestViewerPackage.cpp)
# The same package under other names, with classes no other test names: one the administrator
# registers in the version window, and one whose second class name is too long to be stored.
oxa_add_viewer_package(oxa_registration_test_package FILE OXARegistreringTest.so FOLDER ${CMAKE_CURRENT_BINARY_DIR}
  VERSION 1.0.0.0 ${CMAKE_CURRENT_LIST_DIR}/TestViewerPackage.cpp)
target_compile_definitions(oxa_registration_test_package PRIVATE
  OXA_TEST_VIEWER_A="TOxaRegistreringA" OXA_TEST_VIEWER_B="TOxaRegistreringB")
string(REPEAT "X" 101 _tooLong)
oxa_add_viewer_package(oxa_registration_failing_package FILE OXARegistreringFeil.so FOLDER ${CMAKE_CURRENT_BINARY_DIR}
  VERSION 1.0.0.0 ${CMAKE_CURRENT_LIST_DIR}/TestViewerPackage.cpp)
target_compile_definitions(oxa_registration_failing_package PRIVATE
  OXA_TEST_VIEWER_A="TOxaRegistreringFeilA" OXA_TEST_VIEWER_B="TOxaRegistreringFeil${_tooLong}")

oxa_add_test(shell_viewer_tests ${CMAKE_CURRENT_LIST_DIR}/ViewerRegistryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackageEndTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VersionControlTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/VersionControlTestSupport.cpp
  LIBS oxa_shell Qt6::Test)
oxa_export_for_packages(shell_viewer_tests)
add_dependencies(shell_viewer_tests oxa_test_viewer_package oxa_registration_test_package
  oxa_registration_failing_package)
target_include_directories(shell_viewer_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(shell_viewer_tests PRIVATE OXA_TEST_KEYS="${OXA_TEST_KEYS}")

include(${CMAKE_CURRENT_LIST_DIR}/programtest.cmake)

# The sessions the program leaves on the server, looked at between the user's actions; the common
# viewer package is all it needs.
oxa_add_program_test(shell_idle_sessions_tests ${CMAKE_CURRENT_LIST_DIR}/IdleSessionsTest.cpp
  PACKAGES oxa_felles_viewer_package)

# The program with every viewer package it knows; the layout tests run it with them too.
set(_oxa_viewer_packages
  oxa_felles_viewer_package oxa_translation_viewer_package oxa_systemsak_viewer_package
  oxa_mediagrupper_viewer_package oxa_wekinfo_viewer_package oxa_fotoark1_viewer_package
  oxa_kirkesamlingen_viewer_package
  oxa_bygdesamlingen_viewer_package oxa_viewers_tekstilsamlingen_package oxa_viewers_enkeletnografi_package
  oxa_topark_viewer_package oxa_toparksak_viewer_package oxa_museum_systemsak_viewer_package
  oxa_odontologi_viewer_package oxa_arkiv_viewer_package oxa_kunsthistorie_viewer_package
  oxa_kunsthistorieperson_viewer_package oxa_kunstsamling_viewer_package oxa_histkunstsku_viewer_package)
set_property(GLOBAL PROPERTY OXA_VIEWER_PACKAGE_TARGETS ${_oxa_viewer_packages})
oxa_add_program_test(shell_program_packages_tests ${CMAKE_CURRENT_LIST_DIR}/ProgramPackagesTest.cpp
  PACKAGES ${_oxa_viewer_packages})
target_sources(shell_program_packages_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ProgramPackageList.h)
target_compile_definitions(shell_program_packages_tests PRIVATE OXA_TEST_PROJECT_VERSION="${PROJECT_VERSION}")

# The start-up's upgrade: the test runs copies of itself as the program, which find a newer version
# stored, signed with the key the program was built to trust (the build's demo pair, when no site
# key is named).
oxa_add_program_test(shell_upgrade_start_tests ${CMAKE_CURRENT_LIST_DIR}/UpgradeAtStartTest.cpp)
target_sources(shell_upgrade_start_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/VersionControlTestSupport.cpp)
add_dependencies(shell_upgrade_start_tests oxa_upgrade_probe_v2 oxa_restarter)
set(_oxa_built_in_signing_key "")
if(NOT OXA_UPGRADE_PUBLIC_KEY)
  set(_oxa_built_in_signing_key "${CMAKE_BINARY_DIR}/demo-keys/upgrade-private.pem")
endif()
target_compile_definitions(shell_upgrade_start_tests PRIVATE
  OXA_TEST_KEYS="${OXA_TEST_KEYS}"
  OXA_TEST_PROBE_V2="$<TARGET_FILE:oxa_upgrade_probe_v2>"
  OXA_TEST_BUILT_IN_SIGNING_KEY="${_oxa_built_in_signing_key}")

# The administrator stores a package the program ships from the program's package folder, signed
# with the key the program was built to trust.
oxa_add_program_test(shell_package_admin_tests ${CMAKE_CURRENT_LIST_DIR}/PackageAdministrationTest.cpp
  PACKAGES oxa_felles_viewer_package)
target_compile_definitions(shell_package_admin_tests PRIVATE
  OXA_TEST_BUILT_IN_SIGNING_KEY="${_oxa_built_in_signing_key}")
