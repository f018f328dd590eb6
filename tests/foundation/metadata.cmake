# Writers and XML helpers.
oxa_add_test(foundation_writer_tests
  WriterTest.cpp
  ManualXMLWriterTest.cpp
  LIBS oxa_foundation
)
