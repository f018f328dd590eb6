# Copy set-ups on the photo application: their XML through the database, the type lookup, and the
# row duplicators that paste one card's fields into another.
oxa_add_test(search_copysetup_tests
  ${CMAKE_CURRENT_LIST_DIR}/QuerySystemTestSupport.h ${CMAKE_CURRENT_LIST_DIR}/QuerySystemTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CopySetupsFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/CopySetupsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CopySetupEditorTest.cpp
  LIBS oxa_search oxa_foundation Qt6::Test
)
target_include_directories(search_copysetup_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
