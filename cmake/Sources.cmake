# The plug-in's own code as one interface library: the bundle and the test
# executables each compile it with their own JUCE configuration.
set(LANTERNMOTH_SOURCE_FOLDERS platform engine services presets editor overlays)

# Every source under those folders, sub-folders included (a widget folder
# must never drop out of the build unnoticed), sorted by what it is: a test
# (any "tests/" folder, except the unloadable probe library), a benchmark,
# the fuzz build (built on its own) or the plug-in's own code.
set(LANTERNMOTH_SOURCES)
set(LANTERNMOTH_TEST_SOURCES)
set(LANTERNMOTH_BENCHMARK_SOURCES)
foreach(folder IN LISTS LANTERNMOTH_SOURCE_FOLDERS)
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS folder_sources)
        file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}/${folder}" "${source}")
        if(relative MATCHES "(^|/)fuzz/" OR relative MATCHES "(^|/)tests/probe/")
            continue()
        elseif(relative MATCHES "(^|/)tests/")
            list(APPEND LANTERNMOTH_TEST_SOURCES "${source}")
        elseif(relative MATCHES "(^|/)benchmarks/")
            list(APPEND LANTERNMOTH_BENCHMARK_SOURCES "${source}")
        else()
            list(APPEND LANTERNMOTH_SOURCES "${source}")
        endif()
    endforeach()
endforeach()

add_library(LanternmothSources INTERFACE)
target_sources(LanternmothSources INTERFACE ${LANTERNMOTH_SOURCES})
target_include_directories(LanternmothSources INTERFACE "${CMAKE_SOURCE_DIR}")
target_compile_definitions(LanternmothSources INTERFACE
    ${LANTERNMOTH_JUCE_DEFINITIONS}
    ${LANTERNMOTH_SETTINGS_DEFINITIONS}
    "LANTERNMOTH_VERSION_STRING=\"${PROJECT_VERSION}\"")
target_link_libraries(LanternmothSources INTERFACE
    juce::juce_audio_utils
    juce::juce_audio_processors
    juce::juce_dsp
    juce::juce_gui_extra
    ${CMAKE_DL_LIBS})

# The same code on the shared framework build (Framework.cmake), for the tests
# and benchmarks: they may pump the message loop, which the plug-in never does.
if(LANTERNMOTH_BUILD_TESTS)
    add_library(LanternmothCore STATIC ${LANTERNMOTH_SOURCES})
    target_compile_definitions(LanternmothCore PUBLIC
        ${LANTERNMOTH_SETTINGS_DEFINITIONS}
        "LANTERNMOTH_VERSION_STRING=\"${PROJECT_VERSION}\"")
    target_link_libraries(LanternmothCore PUBLIC LanternmothFramework INTERFACE LanternmothResources)
    lanternmoth_apply_flags(LanternmothCore)
endif()
