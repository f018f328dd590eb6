# The metadata model of one application: tables, fields, keys, foreign keys, categories, graphic
# symbols and table icons, object lists and drag objects; the text and XML writers and XML helpers.
target_sources(oxa_foundation PRIVATE
  OXA_Writer.h OXA_Writer_Imp.h OXA_Writer_Imp.cpp
  Oxa_ManualXMLWriter.h Oxa_ManualXMLWriter.cpp
  OXA_XDom.h OXA_XDom.cpp
)
