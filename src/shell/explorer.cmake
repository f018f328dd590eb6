# The per-user settings register, the post office, and the explorer's nodes and controllers.
target_sources(oxa_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Oxa_DBregister.h
  ${CMAKE_CURRENT_LIST_DIR}/Oxa_DBregisterImp.h ${CMAKE_CURRENT_LIST_DIR}/Oxa_DBregisterImp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Postoffice.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_PostofficeImp.h ${CMAKE_CURRENT_LIST_DIR}/OXA_PostofficeImp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Explorer.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Explorer_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Explorer_Imp.cpp
)
