# Searches read again on the session's own connection.
target_sources(platform_dataset_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/core/db/WholeResultTest.cpp)
