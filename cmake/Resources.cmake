# The embedded resource set. Our art generator (resources/generator), a small
# console program on the shared framework build (Framework.cmake), draws every
# picture at build time and writes the C++ table that embeds the files; it
# runs again whenever its sources change. The display font comes from the npm
# package the set-up scripts install (package.json); without it the set simply
# has no font.
file(GLOB LANTERNMOTH_ART_GENERATOR_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/generator/*.cpp")
add_executable(LanternmothArtGenerator ${LANTERNMOTH_ART_GENERATOR_SOURCES})
target_link_libraries(LanternmothArtGenerator PRIVATE LanternmothFramework)
lanternmoth_apply_flags(LanternmothArtGenerator)

set(LANTERNMOTH_DISPLAY_FONT_FILE
    "${CMAKE_SOURCE_DIR}/node_modules/@expo-google-fonts/bangers/400Regular/Bangers_400Regular.ttf")
set(LANTERNMOTH_DISPLAY_FONT_ARGS)
if(EXISTS "${LANTERNMOTH_DISPLAY_FONT_FILE}")
    set(LANTERNMOTH_DISPLAY_FONT_ARGS --font "${LANTERNMOTH_DISPLAY_FONT_FILE}")
    message(STATUS "Display font: ${LANTERNMOTH_DISPLAY_FONT_FILE}")
else()
    set(LANTERNMOTH_DISPLAY_FONT_FILE)
    message(STATUS "Display font not installed (scripts/install-deps.sh): building without it")
endif()
# Installing or updating the font changes the lock files: configure again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/package-lock.json")
if(EXISTS "${CMAKE_SOURCE_DIR}/node_modules/.package-lock.json")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/node_modules/.package-lock.json")
endif()

set(LANTERNMOTH_ART_DIR "${CMAKE_BINARY_DIR}/resources/art")
set(LANTERNMOTH_ART_REVIEW_DIR "${CMAKE_BINARY_DIR}/resources/review")
set(LANTERNMOTH_RESOURCE_TABLE "${CMAKE_BINARY_DIR}/resources/LanternmothBinaryData.cpp")

# Instrumented builds run the generator instrumented too; the framework's
# singletons are not leaks worth failing the build for.
set(LANTERNMOTH_ART_ENV)
if(LANTERNMOTH_SANITIZER_BUILD)
    set(LANTERNMOTH_ART_ENV ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0)
endif()

add_custom_command(
    OUTPUT "${LANTERNMOTH_RESOURCE_TABLE}"
    BYPRODUCTS "${LANTERNMOTH_ART_REVIEW_DIR}/contact-sheet.png" "${LANTERNMOTH_ART_REVIEW_DIR}/main-on-off.png"
    COMMAND ${LANTERNMOTH_ART_ENV} $<TARGET_FILE:LanternmothArtGenerator>
            --art "${LANTERNMOTH_ART_DIR}" --table "${LANTERNMOTH_RESOURCE_TABLE}"
            --review "${LANTERNMOTH_ART_REVIEW_DIR}" ${LANTERNMOTH_DISPLAY_FONT_ARGS}
    DEPENDS LanternmothArtGenerator ${LANTERNMOTH_DISPLAY_FONT_FILE}
    COMMENT "Drawing the art and embedding the resource set"
    VERBATIM)

# The table assembles the files in with .incbin: compiled once, linked into
# both the bundle and the test core. Our code needs only its header
# (resources/BinaryData.h), so the static libraries take it as an interface
# link: their objects then compile while the art is still being drawn, and
# only what links them waits for it.
add_library(LanternmothResources STATIC "${LANTERNMOTH_RESOURCE_TABLE}")
target_include_directories(LanternmothResources PUBLIC "${CMAKE_SOURCE_DIR}")
# The resource tests expect the font exactly when the build found it. Only that
# file learns it, so installing the font rebuilds nothing else.
if(LANTERNMOTH_DISPLAY_FONT_FILE)
    set_source_files_properties("${CMAKE_SOURCE_DIR}/editor/tests/EmbeddedResourceTests.cpp"
                                PROPERTIES COMPILE_DEFINITIONS LANTERNMOTH_HAS_DISPLAY_FONT=1)
endif()
