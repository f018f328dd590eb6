# Reports run on the server, and the printing and preview of their HTML.
target_sources(oxa_search PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Reports_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Reports_Imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_OraclePackage_OxaRapport.h ${CMAKE_CURRENT_LIST_DIR}/OXA_OraclePackage_OxaRapport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/F_OXA_HTMLPrint.h ${CMAKE_CURRENT_LIST_DIR}/F_OXA_HTMLPrint.cpp
)
target_link_libraries(oxa_search PUBLIC Qt6::PrintSupport Qt6::Network)
