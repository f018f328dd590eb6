# Database services, the session monitor and the helpers over sessions and data sets.
target_sources(oxa_foundation PRIVATE
  OXA_DOABasis.h OXA_DOABasis_Imp.h OXA_DOABasis_Imp.cpp
  OXA_DBServicesSupport.h OXA_DBServicesSupport.cpp
  OXA_DoaSessionMonitor.h OXA_DoaSessionMonitor.cpp
  L1DBBasis.h L1DOA.h L1DOA.cpp
)
target_link_libraries(oxa_foundation PUBLIC oxa_platform_widgets)
target_sources(oxa_foundation PRIVATE
  OXA_DatasetThread.h OXA_DatasetThread.cpp
  OXA_DOABackgroundThread.h OXA_DOABackgroundThread.cpp
)
# Stored field layouts of the controller bound to a session.
target_sources(oxa_foundation PRIVATE
  OXA_MetaData_Layouts.h
  OXA_DOAMetaController_Layouts.h OXA_DOAMetaController_Layouts.cpp
)
