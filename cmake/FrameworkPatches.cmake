# Corrections to the framework. The patches in cmake/patches are applied at
# configure time to a copy of the framework's file in the build folder
# (framework-patched/), and every target compiles the module's unit from there
# in place of the framework's own. A patch that does not apply stops the
# configure: the framework has changed and the correction must be looked at.
#
# The VST3 wrapper (the bundle), in this order:
# - vst3-wrapper-shared-run-loop.patch: a view removed from a host that gives
#   all views one run loop drops only its own claim on that loop, so the other
#   views keep receiving their events.
# - vst3-wrapper-editor-keeps-processor.patch: a view holds the processor its
#   editor uses, so a host that terminates the controller (and the component)
#   before it closes the view leaves the editor no freed processor.
# The X11 window system (every target that opens windows), in this order:
# - x11-focus-check-traps-errors.patch: the check whether a window lies inside
#   another (the keyboard-focus check's walk up from the window that has the
#   keyboard, often the host's) runs under an error trap on the framework's
#   own connection, so a window destroyed meanwhile raises no X error in a
#   host that ends on one (platform/ScopedXErrorTrap.h).
# - x11-embedded-window-keeps-keyboard.patch: a window embedded in a host's
#   asks X for the keyboard only while the plug-in lends it
#   (platform/ScopedKeyboardLoan.h): being brought to the front on a mouse
#   press, a click on a component, a component taking the focus as it shows
#   and the focus traversal take no keyboard from the host.
# - x11-minimised-check-without-window-manager.patch: the check whether a
#   window is minimised (which the editor and the framework make often) asks
#   for no property when no window manager has named it, which is an X error.
# The X11 embedding of a plug-in's view (the VST3 hosting layer: the host check
# and the end-to-end tests):
# - xembed-host-resize-after-close.patch: a resize the embedded view reported
#   is handled later only while the embedding component still exists; one
#   that arrived as the host closed the view read the freed component.

find_program(LANTERNMOTH_PATCH_PROGRAM patch)
if(NOT LANTERNMOTH_PATCH_PROGRAM)
    message(FATAL_ERROR "The build patches the framework and needs the 'patch' program")
endif()

# lanternmoth_patch_framework(<target> <module> <unit> FILES <file>... PATCHES <patch>...):
# the <file>s of <module> (paths inside the module's folder) are patched, and
# the module's <unit> that includes them is copied beside them; <target> (the
# framework's interface target that lists the unit) then compiles the copy.
# The copy's other includes find the module's files through the original
# folder.
function(lanternmoth_patch_framework target module unit)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "FILES;PATCHES")
    set(original "${JUCE_MODULES_DIR}/${module}")
    set(patched "${CMAKE_BINARY_DIR}/framework-patched/${module}")
    set(staging "${CMAKE_BINARY_DIR}/framework-patched/staging/${module}")

    file(REMOVE_RECURSE "${staging}")
    set(include_dirs)
    foreach(file IN LISTS arg_FILES)
        get_filename_component(file_dir "${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${staging}/${file_dir}" "${patched}/${file_dir}")
        file(COPY_FILE "${original}/${file}" "${staging}/${file}")
        list(APPEND include_dirs "${original}/${file_dir}")
    endforeach()
    foreach(patch IN LISTS arg_PATCHES)
        set(patch_file "${CMAKE_SOURCE_DIR}/cmake/patches/${patch}")
        execute_process(
            COMMAND "${LANTERNMOTH_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                    --reject-file=- --input "${patch_file}"
            WORKING_DIRECTORY "${staging}"
            RESULT_VARIABLE patch_result
            OUTPUT_VARIABLE patch_output
            ERROR_VARIABLE patch_output)
        if(NOT patch_result EQUAL 0)
            message(FATAL_ERROR "${patch_file} does not apply to ${original}:\n${patch_output}")
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
    endforeach()

    # Copied only when changed, so that a configure rebuilds nothing.
    foreach(file IN LISTS arg_FILES)
        file(COPY_FILE "${staging}/${file}" "${patched}/${file}" ONLY_IF_DIFFERENT)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}/${file}")
    endforeach()
    file(COPY_FILE "${original}/${unit}" "${patched}/${unit}" ONLY_IF_DIFFERENT)
    file(REMOVE_RECURSE "${staging}")

    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(FIND sources "${original}/${unit}" unit_index)
    if(unit_index EQUAL -1)
        message(FATAL_ERROR "The framework's target ${target} does not compile ${original}/${unit}")
    endif()
    list(REMOVE_AT sources ${unit_index})
    list(APPEND sources "${patched}/${unit}")
    set_target_properties(${target} PROPERTIES INTERFACE_SOURCES "${sources}")
    # The patched files' own folders first (the wrapper's "../utility/..."),
    # the module's folder for the unit's other includes, and ours for the code
    # the corrections use.
    list(REMOVE_DUPLICATES include_dirs)
    set_source_files_properties("${patched}/${unit}" PROPERTIES
        INCLUDE_DIRECTORIES "${include_dirs};${original};${CMAKE_SOURCE_DIR}"
        COMPILE_OPTIONS "-w")
endfunction()

lanternmoth_patch_framework(juce_audio_plugin_client_VST3 juce_audio_plugin_client juce_audio_plugin_client_VST3.cpp
    FILES VST3/juce_VST3_Wrapper.cpp
    PATCHES vst3-wrapper-shared-run-loop.patch vst3-wrapper-editor-keeps-processor.patch)
lanternmoth_patch_framework(juce_gui_basics juce_gui_basics juce_gui_basics.cpp
    FILES native/x11/juce_linux_XWindowSystem.cpp native/juce_linux_Windowing.cpp
    PATCHES x11-focus-check-traps-errors.patch x11-embedded-window-keeps-keyboard.patch
            x11-minimised-check-without-window-manager.patch)
lanternmoth_patch_framework(juce_gui_extra juce_gui_extra juce_gui_extra.cpp
    FILES native/juce_linux_XEmbedComponent.cpp
    PATCHES xembed-host-resize-after-close.patch)
