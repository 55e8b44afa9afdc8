# Usage requirements that every target of the project shares, carried by INTERFACE targets
# rather than directory-wide settings, so that any one library linked on its own brings
# what its objects need.

option(NODARIA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(NODARIA_WERROR "Treat compiler warnings as errors" OFF)

# The include root, the language level and, in the sanitizer and fuzz builds, the
# instrumentation. Libraries link it PUBLIC: instrumented objects need the sanitizer runtime
# in whatever program links them.
add_library(nodaria_base INTERFACE)
add_library(nodaria::base ALIAS nodaria_base)
target_include_directories(nodaria_base INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_features(nodaria_base INTERFACE cxx_std_20)
if(NODARIA_SANITIZE)
    target_compile_options(nodaria_base INTERFACE -fsanitize=address,undefined
                           -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(nodaria_base INTERFACE -fsanitize=address,undefined)
endif()
if(NODARIA_FUZZ)
    # Coverage for the libraries; each fuzz target links libFuzzer itself.
    target_compile_options(nodaria_base INTERFACE -fsanitize=fuzzer-no-link,address
                           -fno-omit-frame-pointer)
    target_link_options(nodaria_base INTERFACE -fsanitize=address)
endif()

# The hardening a distribution builds its packages with: checked buffer functions, a stack
# protector, and relocations read-only and bound at start-up.
option(NODARIA_HARDEN "Build with a distribution's hardening flags" OFF)
if(NODARIA_HARDEN)
    target_compile_definitions(nodaria_base INTERFACE _FORTIFY_SOURCE=2)
    target_compile_options(nodaria_base INTERFACE -fstack-protector-strong
                           -fstack-clash-protection)
    target_link_options(nodaria_base INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

# Linked PRIVATE: our warnings hold our own sources, not the code of whoever links a library.
add_library(nodaria_warnings INTERFACE)
add_library(nodaria::warnings ALIAS nodaria_warnings)
target_compile_options(nodaria_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                       -Wconversion -Wno-sign-conversion $<$<BOOL:${NODARIA_WERROR}>:-Werror>)
