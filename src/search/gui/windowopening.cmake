# What a search window reads of the model as it opens, read in one round trip.
target_sources(oxa_search_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/F_NyObjektRedigering_Opening.h ${CMAKE_CURRENT_LIST_DIR}/F_NyObjektRedigering_Opening.cpp
)
