# The table-node list, field layouts and their XML, the meta controller and the object selector.
target_sources(oxa_foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_TableNodes.h ${CMAKE_CURRENT_LIST_DIR}/OXA_TableNodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_FieldLayout.h ${CMAKE_CURRENT_LIST_DIR}/OXA_FieldLayout_Imp.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_FieldLayout_Imp.cpp
)
target_sources(oxa_foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_MetaController.h ${CMAKE_CURRENT_LIST_DIR}/OXA_MetaController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_GUIController.h ${CMAKE_CURRENT_LIST_DIR}/OXA_GUIController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_DOAMetaController.h ${CMAKE_CURRENT_LIST_DIR}/OXA_DOAMetaController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Package_MetaData_Pakke.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Package_MetaData_Pakke.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_InterfacedMetaController.h ${CMAKE_CURRENT_LIST_DIR}/OXA_InterfacedMetaControllerImp.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_InterfacedMetaControllerImp.cpp
)
# The object selector, whose dialog a module of the search subsystem registers.
target_sources(oxa_foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_ObjectSelector_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXA_ObjectSelector_Imp.cpp
)
