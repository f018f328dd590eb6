# Precompiled header with the Qt and standard headers nearly every file uses. GCC's precompiled
# header is some 150 MB, so one per target filled gigabytes; the targets share one per kind of code
# generation instead (sanitized or not). GCC takes a header only where every macro defined when it
# was made is defined alike, so the host defines just what all targets share, and Qt's include
# folders without the modules' *_LIB macros; a target's own extra macros are fine, as the headers
# do not look at them, and -Winvalid-pch with -Werror stops the build should one ever do.
set(OXA_PCH_HEADERS
  <QtCore/QString>
  <QtCore/QStringList>
  <QtCore/QVariant>
  <QtCore/QByteArray>
  <QtCore/QObject>
  <QtCore/QDateTime>
  <memory>
  <functional>
  <vector>
  <stdexcept>
)

set(_oxa_pch_source ${PROJECT_BINARY_DIR}/oxa_pch_host.cpp)
file(CONFIGURE OUTPUT ${_oxa_pch_source} CONTENT "// Only carries the shared precompiled header.\n")

function(oxa_add_pch_host host)
  add_library(${host} OBJECT ${_oxa_pch_source})
  target_include_directories(${host} SYSTEM PRIVATE
    $<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(${host} PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
  target_compile_options(${host} PRIVATE ${ARGN})
  set_target_properties(${host} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_precompile_headers(${host} PRIVATE ${OXA_PCH_HEADERS})
endfunction()

oxa_add_pch_host(oxa_pch_plain)
if(OXA_SANITIZING)
  oxa_add_pch_host(oxa_pch_sanitized ${OXA_SANITIZE_FLAGS})
  # A header made at one optimisation level is refused at another.
  if(NOT OXA_SANITIZE_TEST_FLAGS STREQUAL OXA_SANITIZE_FLAGS)
    oxa_add_pch_host(oxa_pch_sanitized_tests ${OXA_SANITIZE_TEST_FLAGS})
  endif()
endif()

# oxa_use_pch(target): the shared header of the kind the target's folder compiles.
function(oxa_use_pch target)
  get_directory_property(_options COMPILE_OPTIONS)
  list(GET OXA_SANITIZE_FLAGS 0 _sanitize)
  if(OXA_SANITIZING AND _sanitize IN_LIST _options)
    if(OXA_TESTS_FOLDER AND TARGET oxa_pch_sanitized_tests)
      target_precompile_headers(${target} REUSE_FROM oxa_pch_sanitized_tests)
    else()
      target_precompile_headers(${target} REUSE_FROM oxa_pch_sanitized)
    endif()
  else()
    target_precompile_headers(${target} REUSE_FROM oxa_pch_plain)
  endif()
endfunction()

include(GenerateExportHeader)

# oxa_bind_functions_locally(target): a library's calls to its own functions, and its tables of them
# (every class's virtual functions), are bound when it is linked instead of looked up by name in
# every loaded library at each start: the lookups were a third of the program's start-up. Everything
# is compiled position-independent, the program too, so a function's address is one and the same
# in every library, as Qt's own libraries, linked alike, require.
function(oxa_bind_functions_locally target)
  target_link_options(${target} PRIVATE "LINKER:-Bsymbolic-functions")
endfunction()

# oxa_add_library(name sources...): one of the program's shared libraries. Its export header
# (<name>_export.h, macro <NAME>_EXPORT) is generated into the build folder; the folder of its
# sources is its public include folder. Its symbols are hidden unless marked with that macro: what
# another library, a package, the program or a test uses is marked, the rest is bound when the
# library is linked, so the loader neither lists nor looks it up at each start. Process-wide state
# lives once, in these libraries, so a package loaded at run time sees the program's instances.
function(oxa_add_library target)
  add_library(${target} SHARED ${ARGN})
  string(TOUPPER ${target} _upper)
  generate_export_header(${target}
    BASE_NAME ${target}
    EXPORT_MACRO_NAME ${_upper}_EXPORT
    EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/${target}_export.h)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Every symbol a library uses comes from a library it links: a core half that called into a GUI
  # half would otherwise link and only fail where the GUI half is absent.
  target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  oxa_bind_functions_locally(${target})
  oxa_use_pch(${target})
endfunction()

# The core libraries run without a display: a command-line tool, a benchmark or a server-side check
# uses them. Fails the configuration when one of them, directly or through another library, links
# QtWidgets.
function(oxa_check_no_widgets target)
  set(_seen "")
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _current)
    if(_current IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_current})
    if(_current STREQUAL "Qt6::Widgets" OR _current STREQUAL "Qt::Widgets")
      message(FATAL_ERROR "${target} must not link QtWidgets (reached through ${_seen})")
    endif()
    if(TARGET ${_current})
      get_target_property(_aliased ${_current} ALIASED_TARGET)
      if(_aliased)
        list(APPEND _todo ${_aliased})
      endif()
      get_target_property(_type ${_current} TYPE)
      set(_links "")
      if(NOT _type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(_direct ${_current} LINK_LIBRARIES)
        if(_direct)
          list(APPEND _links ${_direct})
        endif()
      endif()
      get_target_property(_iface ${_current} INTERFACE_LINK_LIBRARIES)
      if(_iface)
        list(APPEND _links ${_iface})
      endif()
      foreach(_l ${_links})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _l "${_l}")
        if(NOT _l MATCHES "^\\$<")
          list(APPEND _todo ${_l})
        endif()
      endforeach()
    endif()
  endwhile()
endfunction()

# And no library reaches into another's classes: oxa_check_private_headers.
include(${CMAKE_CURRENT_LIST_DIR}/OxaPrivateHeaders.cmake)
