# Corrections to the framework's own plug-in wrapper. The patches in
# cmake/patches are applied at configure time to a copy of the wrapper in the
# build folder (framework-patched/), and the bundle compiles that copy in
# place of the framework's unit. A patch that does not apply stops the
# configure: the framework has changed and the correction must be looked at.
#
# Applied in this order:
# - vst3-wrapper-shared-run-loop.patch: a view removed from a host that gives
#   all views one run loop drops only its own claim on that loop, so the other
#   views keep receiving their events.
# - vst3-wrapper-editor-keeps-processor.patch: a view holds the processor its
#   editor uses, so a host that terminates the controller (and the component)
#   before it closes the view leaves the editor no freed processor.
set(LANTERNMOTH_FRAMEWORK_PATCHES vst3-wrapper-shared-run-loop.patch vst3-wrapper-editor-keeps-processor.patch)

find_program(LANTERNMOTH_PATCH_PROGRAM patch)
if(NOT LANTERNMOTH_PATCH_PROGRAM)
    message(FATAL_ERROR "The build patches the framework's VST3 wrapper and needs the 'patch' program")
endif()

set(original "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(patched "${CMAKE_BINARY_DIR}/framework-patched/juce_audio_plugin_client")
set(staging "${CMAKE_BINARY_DIR}/framework-patched/staging")

file(REMOVE_RECURSE "${staging}")
file(MAKE_DIRECTORY "${staging}/VST3" "${patched}/VST3")
file(COPY_FILE "${original}/VST3/juce_VST3_Wrapper.cpp" "${staging}/VST3/juce_VST3_Wrapper.cpp")
foreach(patch IN LISTS LANTERNMOTH_FRAMEWORK_PATCHES)
    set(patch_file "${CMAKE_SOURCE_DIR}/cmake/patches/${patch}")
    execute_process(
        COMMAND "${LANTERNMOTH_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                --reject-file=- --input "${patch_file}"
        WORKING_DIRECTORY "${staging}"
        RESULT_VARIABLE patch_result
        OUTPUT_VARIABLE patch_output
        ERROR_VARIABLE patch_output)
    if(NOT patch_result EQUAL 0)
        message(FATAL_ERROR "${patch_file} does not apply to ${original}/VST3/juce_VST3_Wrapper.cpp:\n${patch_output}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
endforeach()

# Copied only when changed, so that a configure does not rebuild the bundle.
file(COPY_FILE "${staging}/VST3/juce_VST3_Wrapper.cpp" "${patched}/VST3/juce_VST3_Wrapper.cpp" ONLY_IF_DIFFERENT)
file(COPY_FILE "${original}/juce_audio_plugin_client_VST3.cpp" "${patched}/juce_audio_plugin_client_VST3.cpp"
     ONLY_IF_DIFFERENT)
file(REMOVE_RECURSE "${staging}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}/VST3/juce_VST3_Wrapper.cpp")

# The wrapper target's unit swapped for the copy. The copy's includes of the
# wrapper's neighbours ("../utility/...") find them through the original folder.
get_target_property(wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND wrapper_sources "${original}/juce_audio_plugin_client_VST3.cpp" unit_index)
if(unit_index EQUAL -1)
    message(FATAL_ERROR "The framework's VST3 wrapper target does not compile ${original}/juce_audio_plugin_client_VST3.cpp")
endif()
list(REMOVE_AT wrapper_sources ${unit_index})
list(APPEND wrapper_sources "${patched}/juce_audio_plugin_client_VST3.cpp")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${wrapper_sources}")
set_source_files_properties("${patched}/juce_audio_plugin_client_VST3.cpp" PROPERTIES
    INCLUDE_DIRECTORIES "${original}/VST3"
    COMPILE_OPTIONS "-w")
