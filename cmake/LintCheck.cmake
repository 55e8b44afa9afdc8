# A test that fails on any finding of clang-tidy (the checks are in .clang-tidy) in the sources
# under src/, on this build's compile commands. It takes a few processes of the test run's
# budget; a file that passed is checked again only once it or a header it includes changed.
find_program(NODARIA_CLANG_TIDY NAMES clang-tidy-14 clang-tidy)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(NODARIA_LINT_JOBS 3 CACHE STRING "clang-tidy processes the lint test runs at once")
if(NODARIA_CLANG_TIDY)
    set(lint_program --clang-tidy ${NODARIA_CLANG_TIDY})
endif()
add_test(NAME lint
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/run-lint ${lint_program}
                 --jobs ${NODARIA_LINT_JOBS} ${PROJECT_BINARY_DIR})
set_tests_properties(lint PROPERTIES PROCESSORS ${NODARIA_LINT_JOBS} TIMEOUT 1200)

# The runner itself: a fault in a header is found however the files were built, and a file is
# skipped only while nothing it is made of changed.
add_test(NAME lint_cache
         COMMAND ${PROJECT_SOURCE_DIR}/tests/lint/check_lint_cache.sh
                 ${PROJECT_SOURCE_DIR}/scripts/run-lint ${NODARIA_CLANG_TIDY}
                 ${PROJECT_SOURCE_DIR}/.clang-tidy)
