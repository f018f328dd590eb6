# The media server, the picture column and the HTML view of objects.
oxa_add_test(viewers_media_tests
  ${CMAKE_CURRENT_LIST_DIR}/MediaServerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/MediaTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/tests/foundation/MetaDataTestSupport.h ${PROJECT_SOURCE_DIR}/tests/foundation/MetaDataTestSupport.cpp
  LIBS oxa_viewers_media Qt6::Test
)
target_include_directories(viewers_media_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/foundation)
oxa_add_test(viewers_felles_tests
  ${CMAKE_CURRENT_LIST_DIR}/ObjectHTMLTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/MediaTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewerTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/ViewerTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/tests/foundation/MetaDataTestSupport.h ${PROJECT_SOURCE_DIR}/tests/foundation/MetaDataTestSupport.cpp
  LIBS oxa_viewers_felles oxa_viewers_media Qt6::Test
)
target_include_directories(viewers_felles_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/foundation)
