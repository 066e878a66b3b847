# The plug-in's own code as one interface library: the bundle and the test
# executables each compile it with their own JUCE configuration.
set(LANTERNMOTH_SOURCE_FOLDERS platform engine services presets editor overlays)

set(LANTERNMOTH_SOURCES)
foreach(folder IN LISTS LANTERNMOTH_SOURCE_FOLDERS)
    file(GLOB folder_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND LANTERNMOTH_SOURCES ${folder_sources})
endforeach()

add_library(LanternmothSources INTERFACE)
target_sources(LanternmothSources INTERFACE ${LANTERNMOTH_SOURCES})
target_include_directories(LanternmothSources INTERFACE "${CMAKE_SOURCE_DIR}")
target_compile_definitions(LanternmothSources INTERFACE
    ${LANTERNMOTH_JUCE_DEFINITIONS}
    ${LANTERNMOTH_SETTINGS_DEFINITIONS}
    "LANTERNMOTH_VERSION_STRING=\"${PROJECT_VERSION}\"")
target_link_libraries(LanternmothSources INTERFACE
    LanternmothResources
    juce::juce_audio_utils
    juce::juce_audio_processors
    juce::juce_dsp
    juce::juce_gui_extra
    ${CMAKE_DL_LIBS})

# The same code with the framework compiled once more, for the tests and
# benchmarks: they may pump the message loop, which the plug-in never does.
if(LANTERNMOTH_BUILD_TESTS)
    lanternmoth_add_juce_library(LanternmothCore
        SOURCES ${LANTERNMOTH_SOURCES}
        DEFINITIONS JUCE_MODAL_LOOPS_PERMITTED=1 ${LANTERNMOTH_SETTINGS_DEFINITIONS}
                    "LANTERNMOTH_VERSION_STRING=\"${PROJECT_VERSION}\"")
    target_link_libraries(LanternmothCore PUBLIC LanternmothResources)
endif()
