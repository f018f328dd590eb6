# What a viewer package is made of: its package object and the entry points it exports.
target_sources(oxa_viewers_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_DynamicLoadViewers.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_DynamicLoadViewers_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXA_DynamicLoadViewers_Imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_PackageInitInclude.h
)
