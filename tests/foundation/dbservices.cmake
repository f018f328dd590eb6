oxa_add_test(foundation_dbservices_tests
  DBServicesTest.cpp
  SessionMonitorTest.cpp
  L1DOATest.cpp
  BasicsTestSupport.cpp
  BackgroundTest.cpp
  LIBS oxa_foundation)
