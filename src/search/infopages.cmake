# Information pages of object types and the frame that shows them.
target_sources(oxa_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Oxa_OraclePackage_ApplicationInfo.h ${CMAKE_CURRENT_LIST_DIR}/Oxa_OraclePackage_ApplicationInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_ApplicationInfo.h ${CMAKE_CURRENT_LIST_DIR}/OXA_ApplicationInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fra_ApplicationInfo.h ${CMAKE_CURRENT_LIST_DIR}/Fra_ApplicationInfo.cpp
)
