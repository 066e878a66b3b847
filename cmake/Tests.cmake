include(GoogleTest)

# Unit tests: every folder's tests/ beside its code, compiled against the
# plug-in's sources with a message loop the tests may pump.
# (LANTERNMOTH_TEST_SOURCES comes from Sources.cmake.)

# Helpers every test executable compiles in with its own framework build.
file(GLOB LANTERNMOTH_TEST_SUPPORT CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/support/*.cpp")

# A small shared library that can be unloaded, for the module-pinning tests.
add_library(LanternmothPinProbe MODULE "${CMAKE_SOURCE_DIR}/platform/tests/probe/PinProbe.cpp")
target_compile_options(LanternmothPinProbe PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
find_package(Threads REQUIRED)
target_link_libraries(LanternmothPinProbe PRIVATE Threads::Threads)

# How CTest reads a test's run: a test program that skipped every test it ran
# (and failed none) exits with this code (tests/support/TestProgramExit.h), and
# that alone makes a skip; a run that fails, at exit too, fails. Discovery is
# CMake's, less the skip-by-output pattern it gives every test (the script
# says why). _GOOGLETEST_DISCOVER_TESTS_SCRIPT is the GoogleTest module's own
# name for its discovery script; the TestVerdicts end-to-end test checks
# the verdicts that come out.
set(LANTERNMOTH_TEST_SKIP_CODE 77)
set(LANTERNMOTH_GTEST_ADD_TESTS "${_GOOGLETEST_DISCOVER_TESTS_SCRIPT}")
configure_file("${CMAKE_SOURCE_DIR}/cmake/TestDiscovery.cmake.in" "${CMAKE_BINARY_DIR}/TestDiscovery.cmake" @ONLY)
set(_GOOGLETEST_DISCOVER_TESTS_SCRIPT "${CMAKE_BINARY_DIR}/TestDiscovery.cmake")

# Tests open real windows under Xvfb (each running test on a display of its
# own when CTest hands out displays) and quiet Xlib's error handler.
find_package(X11 REQUIRED)

add_executable(LanternmothTests ${LANTERNMOTH_TEST_SOURCES} ${LANTERNMOTH_TEST_SUPPORT})
# XTest clicks and types through the X server as a user does.
target_link_libraries(LanternmothTests PRIVATE LanternmothCore GTest::gtest X11::X11 X11::Xtst)
target_compile_definitions(LanternmothTests PRIVATE "LANTERNMOTH_SOURCE_DIR=\"${CMAKE_SOURCE_DIR}\""
                                                    "LANTERNMOTH_TEST_SKIP_CODE=${LANTERNMOTH_TEST_SKIP_CODE}"
                                                    "LANTERNMOTH_PIN_PROBE=\"$<TARGET_FILE:LanternmothPinProbe>\"")
add_dependencies(LanternmothTests LanternmothPinProbe)
lanternmoth_apply_flags(LanternmothTests)
gtest_discover_tests(LanternmothTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS unit TIMEOUT 300 RESOURCE_GROUPS displays:1
                                SKIP_RETURN_CODE ${LANTERNMOTH_TEST_SKIP_CODE})

# End-to-end tests: the built bundle loaded through our VST3 host layer.
if(NOT LANTERNMOTH_SANITIZER_BUILD OR LANTERNMOTH_SANITIZER_BUNDLE)
    file(GLOB endtoend_tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/endtoend/*.cpp")
    add_executable(LanternmothEndToEndTests ${endtoend_tests} ${LANTERNMOTH_TEST_SUPPORT})
    # XTest moves the pointer over a hosted view as a user does.
    target_link_libraries(LanternmothEndToEndTests PRIVATE LanternmothHost GTest::gtest X11::X11 X11::Xtst)
    target_compile_definitions(LanternmothEndToEndTests PRIVATE
        "LANTERNMOTH_BUILT_BUNDLE=\"$<TARGET_FILE_DIR:Lanternmoth_VST3>/../..\""
        "LANTERNMOTH_SOURCE_DIR=\"${CMAKE_SOURCE_DIR}\""
        "LANTERNMOTH_TEST_SKIP_CODE=${LANTERNMOTH_TEST_SKIP_CODE}"
        "LANTERNMOTH_BUILD_DIR=\"${CMAKE_BINARY_DIR}\""
        "LANTERNMOTH_CTEST=\"${CMAKE_CTEST_COMMAND}\""
        "LANTERNMOTH_UNIT_TESTS=\"$<TARGET_FILE:LanternmothTests>\"")
    lanternmoth_apply_flags(LanternmothEndToEndTests)
    # The unit tests are run too, as a newcomer runs them without a display.
    add_dependencies(LanternmothEndToEndTests Lanternmoth_VST3 LanternmothTests)
    gtest_discover_tests(LanternmothEndToEndTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS endtoend TIMEOUT 600 RESOURCE_GROUPS displays:1
                                    SKIP_RETURN_CODE ${LANTERNMOTH_TEST_SKIP_CODE})
endif()
