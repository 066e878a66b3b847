# The framework compiled once for every target here except the bundle: the
# test core with the tests and benchmarks, the host layer with the host check
# and the end-to-end tests, and the art generator. The bundle compiles its
# own (juce_add_plugin), with the plug-in's definitions and no modal loops.
#
# One build serves them all because their definitions agree:
# - JUCE_MODAL_LOOPS_PERMITTED=1: tests and tools pump the message loop. It
#   changes the framework's class declarations, so every user sees it.
# - VST3 hosting is compiled in, but only the host layer's users see
#   JUCE_PLUGINHOST_VST3 (HostSupport.cmake). It declares the hosting classes
#   and nothing else, so the test core and the unit tests compile exactly as
#   they would without it.
# - Our build settings and version are definitions of our own code
#   (Sources.cmake), not of the framework: changing one rebuilds our code only.
set(available)
foreach(module IN LISTS LANTERNMOTH_JUCE_MODULES)
    list(APPEND available JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

add_library(LanternmothFramework STATIC)
target_link_libraries(LanternmothFramework PRIVATE juce::juce_audio_utils juce::juce_dsp juce::juce_gui_extra)
target_link_libraries(LanternmothFramework PUBLIC ${CMAKE_DL_LIBS})
target_include_directories(LanternmothFramework PUBLIC "${JUCE_MODULES_DIR}" "${CMAKE_SOURCE_DIR}")
target_compile_definitions(LanternmothFramework
    PUBLIC ${LANTERNMOTH_JUCE_DEFINITIONS} ${available}
           JUCE_MODAL_LOOPS_PERMITTED=1
           JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 LINUX=1
           $<IF:$<CONFIG:Debug>,DEBUG=1;_DEBUG=1,NDEBUG=1;_NDEBUG=1>
    PRIVATE JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LADSPA=0 JUCE_PLUGINHOST_LV2=0)
lanternmoth_apply_flags(LanternmothFramework)
lanternmoth_use_system_codecs(LanternmothFramework)
