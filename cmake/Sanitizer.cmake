# The sanitizer build: tests only (no bundle, no host), everything compiled
# with the sanitizer, the framework included, so that its threads and locks
# are seen too. Light optimisation and line tables only keep the framework's
# compile short while stacks stay readable.
if(NOT LANTERNMOTH_SANITIZER_BUILD)
    return()
endif()

set(LANTERNMOTH_SANITIZER "thread" CACHE STRING
    "Sanitizers of the sanitizer build, as -fsanitize= takes them (thread; address,undefined)")
# The bundle and the end-to-end tests that load it, instrumented too, for the
# stage that runs the whole suite (scripts/test-asan.sh).
option(LANTERNMOTH_SANITIZER_BUNDLE "Sanitizer build: the bundle and the end-to-end tests too" OFF)

# A report ends the process, undefined behaviour too: a test that triggers one
# fails whatever options the run is given, not only when UBSAN_OPTIONS asks.
set(sanitizer_flags -fsanitize=${LANTERNMOTH_SANITIZER} -fno-sanitize-recover=all -fno-omit-frame-pointer)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND sanitizer_flags -gline-tables-only)
else()
    list(APPEND sanitizer_flags -g1)
endif()

# The sanitizer build is a RelWithDebInfo build with these flags in place of
# -O2 -g (the framework's own flags add nothing to that configuration).
foreach(lang C CXX)
    set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O1 -DNDEBUG")
endforeach()

add_compile_options(${sanitizer_flags})
add_link_options(-fsanitize=${LANTERNMOTH_SANITIZER})
add_compile_definitions(LANTERNMOTH_SANITIZER_BUILD=1)
