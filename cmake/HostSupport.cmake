# Our own VST3 host layer on the framework's hosting (juce::VST3PluginFormat).
# It loads the built bundle through its exported factory, as a host does. The
# framework build it uses has the hosting compiled in (Framework.cmake); its
# users see the hosting classes through these definitions.
add_library(LanternmothHost STATIC
    "${CMAKE_SOURCE_DIR}/tools/host/BundleHost.cpp" "${CMAKE_SOURCE_DIR}/tools/host/TestSignal.cpp")
target_link_libraries(LanternmothHost PUBLIC LanternmothFramework)
target_compile_definitions(LanternmothHost PUBLIC
    JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LADSPA=0 JUCE_PLUGINHOST_LV2=0)
target_include_directories(LanternmothHost PUBLIC
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
lanternmoth_apply_flags(LanternmothHost)

if(NOT LANTERNMOTH_SANITIZER_BUILD)
    add_executable(LanternmothHostCheck "${CMAKE_SOURCE_DIR}/tools/hostcheck/HostCheck.cpp")
    target_link_libraries(LanternmothHostCheck PRIVATE LanternmothHost)
    lanternmoth_apply_flags(LanternmothHostCheck)
    add_dependencies(LanternmothHostCheck Lanternmoth_VST3)

    # How long a host's user waits for the editor's first picture (README).
    find_package(X11 REQUIRED)
    add_executable(LanternmothOpenTime "${CMAKE_SOURCE_DIR}/tools/opentime/OpenTime.cpp")
    target_link_libraries(LanternmothOpenTime PRIVATE LanternmothHost X11::X11)
    lanternmoth_apply_flags(LanternmothOpenTime)
    add_dependencies(LanternmothOpenTime Lanternmoth_VST3)
endif()

# The render tool: the processor and its real editor, in-process, painted to
# PNG files at the sizes and scales asked for (see README). It needs the
# plug-in's code with a framework build, which the test build has.
if(TARGET LanternmothCore)
    find_package(X11 REQUIRED)
    add_executable(LanternmothRender "${CMAKE_SOURCE_DIR}/tools/render/RenderTool.cpp"
                                     "${CMAKE_SOURCE_DIR}/tools/host/TestSignal.cpp")
    target_link_libraries(LanternmothRender PRIVATE LanternmothCore X11::X11)
    lanternmoth_apply_flags(LanternmothRender)
endif()
