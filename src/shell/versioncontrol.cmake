# Module version control, the restarter it carries, the version window and the administration
# dialog of the stored versions.
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)

# The public key that stored versions must be signed with. A site names its own key file; without
# one the build makes a demo pair in the build folder (the private half stays there, mode 0600).
set(OXA_UPGRADE_PUBLIC_KEY "" CACHE FILEPATH "PEM file with the Ed25519 public key of program upgrades")
set(_oxa_key "${OXA_UPGRADE_PUBLIC_KEY}")
if(NOT _oxa_key)
  set(_oxa_demo_keys "${CMAKE_BINARY_DIR}/demo-keys")
  set(_oxa_key "${_oxa_demo_keys}/upgrade-public.pem")
  if(NOT EXISTS "${_oxa_key}")
    find_program(OPENSSL_PROGRAM openssl REQUIRED)
    file(MAKE_DIRECTORY "${_oxa_demo_keys}")
    execute_process(COMMAND ${OPENSSL_PROGRAM} genpkey -algorithm ed25519 -out "${_oxa_demo_keys}/upgrade-private.pem"
                    RESULT_VARIABLE _rc)
    file(CHMOD "${_oxa_demo_keys}/upgrade-private.pem" PERMISSIONS OWNER_READ OWNER_WRITE)
    execute_process(COMMAND ${OPENSSL_PROGRAM} pkey -in "${_oxa_demo_keys}/upgrade-private.pem" -pubout
                            -out "${_oxa_key}" RESULT_VARIABLE _rc2)
    if(NOT _rc EQUAL 0 OR NOT _rc2 EQUAL 0)
      message(FATAL_ERROR "Klarte ikkje å lage nøkkelparet for oppgraderingar")
    endif()
  endif()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_oxa_key}")
file(READ "${_oxa_key}" OXA_UPGRADE_PUBLIC_KEY_PEM)
configure_file(${CMAKE_CURRENT_LIST_DIR}/OXA_UpgradeKey.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/OXA_UpgradeKey.cpp @ONLY)

# The restarter travels inside the library, as a resource.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/oxainit
                   COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:oxa_restarter> ${CMAKE_CURRENT_BINARY_DIR}/oxainit
                   DEPENDS oxa_restarter)
qt_add_resources(oxa_shell oxa_restarter_resource
  PREFIX /oxa/restarter
  BASE ${CMAKE_CURRENT_BINARY_DIR}
  FILES ${CMAKE_CURRENT_BINARY_DIR}/oxainit)

target_sources(oxa_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_ModuleSignature.h ${CMAKE_CURRENT_LIST_DIR}/OXA_ModuleSignature.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/OXA_UpgradeKey.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_DynamicModuleVersionControl.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_DynamicModuleVersionControl_Imp.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_DynamicModuleVersionControl_Imp.cpp
)
target_link_libraries(oxa_shell PRIVATE OpenSSL::Crypto ZLIB::ZLIB)

target_sources(oxa_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXAF_FVersionInfo.h ${CMAKE_CURRENT_LIST_DIR}/OXAF_FVersionInfo.cpp
)
target_sources(oxa_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXAF_FDynamicVersionControl.h ${CMAKE_CURRENT_LIST_DIR}/OXAF_FDynamicVersionControl.cpp
)
