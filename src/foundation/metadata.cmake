# The metadata model of one application: tables, fields, keys, foreign keys, categories, graphic
# symbols and table icons, object lists and drag objects; the text and XML writers and XML helpers.
target_sources(oxa_foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Writer.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Writer_Imp.h ${CMAKE_CURRENT_LIST_DIR}/OXA_Writer_Imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Oxa_ManualXMLWriter.h ${CMAKE_CURRENT_LIST_DIR}/Oxa_ManualXMLWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_XDom.h ${CMAKE_CURRENT_LIST_DIR}/OXA_XDom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_MetaData.h ${CMAKE_CURRENT_LIST_DIR}/OXA_MetaData_Imp.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_MetaData_Imp.cpp ${CMAKE_CURRENT_LIST_DIR}/OXA_MetaData_ImpLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_MetaData_ImpTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_GraphicSymbols.h ${CMAKE_CURRENT_LIST_DIR}/OXA_GraphicSymbols_Imp.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_GraphicSymbols_Imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_Treeview.h
  ${CMAKE_CURRENT_LIST_DIR}/D_Oxa_MetaData.h ${CMAKE_CURRENT_LIST_DIR}/D_Oxa_MetaData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OXA_ObjectLists.h ${CMAKE_CURRENT_LIST_DIR}/OXA_ObjectLists_Imp.h
  ${CMAKE_CURRENT_LIST_DIR}/OXA_ObjectLists_Imp.cpp
)
