# Precompiled header with the Qt and standard headers nearly every file uses. Each target builds
# its own, because targets differ in Qt modules and so in definitions.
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

function(oxa_use_pch target)
  target_precompile_headers(${target} PRIVATE ${OXA_PCH_HEADERS})
endfunction()

include(GenerateExportHeader)

# oxa_add_library(name sources...): one of the program's shared libraries. Its export header
# (<name>_export.h, macro <NAME>_EXPORT) is generated into the build folder; the folder of its
# sources is its public include folder. Process-wide state lives once, in these libraries, so a
# package loaded at run time sees the program's instances.
function(oxa_add_library target)
  add_library(${target} SHARED ${ARGN})
  string(TOUPPER ${target} _upper)
  generate_export_header(${target}
    BASE_NAME ${target}
    EXPORT_MACRO_NAME ${_upper}_EXPORT
    EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/${target}_export.h)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
  # Every symbol a library uses comes from a library it links: a core half that called into a GUI
  # half would otherwise link and only fail where the GUI half is absent.
  target_link_options(${target} PRIVATE "LINKER:--no-undefined")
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
