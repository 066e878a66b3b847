# The VST3 bundle: Lanternmoth.vst3/Contents/x86_64-linux/Lanternmoth.so
if(LANTERNMOTH_SANITIZER_BUILD AND NOT LANTERNMOTH_SANITIZER_BUNDLE)
    return()
endif()

juce_add_plugin(Lanternmoth
    PRODUCT_NAME "Lanternmoth"
    COMPANY_NAME "Greyfernhall"
    BUNDLE_ID "com.greyfernhall.lanternmoth"
    VERSION "${PROJECT_VERSION}"
    PLUGIN_MANUFACTURER_CODE Lmau
    PLUGIN_CODE Lmth
    FORMATS VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Distortion Dynamics)

target_link_libraries(Lanternmoth PRIVATE LanternmothSources INTERFACE LanternmothResources)

# The test build's bundle carries a worker that outlives its instance when the
# environment asks for one, for the end-to-end test of the teardown path
# (tests/probe). The bundle built without tests has no such switch.
if(LANTERNMOTH_BUILD_TESTS)
    target_sources(Lanternmoth PRIVATE "${CMAKE_SOURCE_DIR}/tests/probe/StubbornWorkerProbe.cpp")
    target_compile_definitions(Lanternmoth PRIVATE LANTERNMOTH_TEARDOWN_PROBE=1)
endif()
lanternmoth_apply_flags(Lanternmoth)
lanternmoth_use_system_codecs(Lanternmoth)

# clang links the sanitizers' runtime into executables only: an instrumented
# bundle leaves those symbols to the program that loads it.
if(LANTERNMOTH_SANITIZER_BUILD)
    target_link_options(Lanternmoth_VST3 PRIVATE "-Wl,-z,undefs")
endif()

set(LANTERNMOTH_BUNDLE_DIR "$<TARGET_FILE_DIR:Lanternmoth_VST3>/../..")
