# Our own VST3 host layer on the framework's hosting (juce::VST3PluginFormat).
# It loads the built bundle through its exported factory, as a host does. The
# same framework build serves the other tools.
lanternmoth_add_juce_library(LanternmothHost
    SOURCES "${CMAKE_SOURCE_DIR}/tools/host/BundleHost.cpp" "${CMAKE_SOURCE_DIR}/tools/host/TestSignal.cpp"
    DEFINITIONS JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LADSPA=0 JUCE_PLUGINHOST_LV2=0 JUCE_MODAL_LOOPS_PERMITTED=1)
target_include_directories(LanternmothHost PUBLIC
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")

if(NOT LANTERNMOTH_SANITIZER_BUILD)
    add_executable(LanternmothHostCheck "${CMAKE_SOURCE_DIR}/tools/hostcheck/HostCheck.cpp")
    target_link_libraries(LanternmothHostCheck PRIVATE LanternmothHost)
    lanternmoth_apply_flags(LanternmothHostCheck)
    add_dependencies(LanternmothHostCheck Lanternmoth_VST3)
endif()
