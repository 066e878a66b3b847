# Debian's JUCE 7.0.5 (package juce-modules-source) and the test libraries.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

if(LANTERNMOTH_BUILD_TESTS)
    find_package(GTest REQUIRED)
    find_package(benchmark QUIET)
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(LANTERNMOTH_CURL REQUIRED IMPORTED_TARGET libcurl)

# Compile definitions every JUCE-based target of this project shares.
# Debian's "+ds" JUCE has no bundled image codecs: link the system ones.
set(LANTERNMOTH_JUCE_DEFINITIONS
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

function(lanternmoth_use_system_codecs target)
    pkg_check_modules(LANTERNMOTH_PNG REQUIRED IMPORTED_TARGET libpng)
    pkg_check_modules(LANTERNMOTH_JPEG REQUIRED IMPORTED_TARGET libjpeg)
    target_link_libraries(${target} PRIVATE PkgConfig::LANTERNMOTH_PNG PkgConfig::LANTERNMOTH_JPEG
                                            PkgConfig::LANTERNMOTH_CURL)
endfunction()

# The framework's recommended warning flags apply to our code. The framework's
# own module sources, compiled into each target, are not ours to fix: their
# warnings (deprecated curl calls and the like) are silenced file by file.
function(lanternmoth_apply_flags target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_config_flags
                                            juce::juce_recommended_warning_flags)
    file(GLOB framework_sources "${JUCE_MODULES_DIR}/*/*.cpp")
    set_source_files_properties(${framework_sources} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "-w")
endfunction()

# The framework modules every JUCE-based target here uses (with their own
# dependencies, all of them): see Framework.cmake.
set(LANTERNMOTH_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_gui_extra juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
    juce_audio_utils juce_dsp)
