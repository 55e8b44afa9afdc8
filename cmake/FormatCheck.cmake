# A test that fails when a source file differs from what clang-format makes of it.
find_program(NODARIA_CLANG_FORMAT NAMES clang-format clang-format-14)
add_test(NAME format_check
         COMMAND ${CMAKE_COMMAND} -DCLANG_FORMAT=${NODARIA_CLANG_FORMAT}
                 -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/check-format.cmake)
