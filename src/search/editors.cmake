# The editors of stored search layouts and of reference tables; the latter also picks objects for
# the object selector.
target_sources(oxa_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/F_SearchTreeLayoutEditor.h ${CMAKE_CURRENT_LIST_DIR}/F_SearchTreeLayoutEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/F_ReferanseTabellRedigering.h ${CMAKE_CURRENT_LIST_DIR}/F_ReferanseTabellRedigering.cpp
)
