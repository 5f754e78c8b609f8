# 'Gravlok' is the static shared-code library: the one place where the JUCE modules and
# Source/ compile. The plug-in formats, tests and tools link it and never recompile it.
juce_add_plugin(Gravlok
    PRODUCT_NAME "GRAVLOK"
    COMPANY_NAME "orvane"
    VERSION 1.3.4
    PLUGIN_MANUFACTURER_CODE TRLM
    PLUGIN_CODE GVRX
    FORMATS Standalone VST3 LV2
    LV2URI "urn:orvane:gravlok"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx Distortion
    COPY_PLUGIN_AFTER_BUILD FALSE)

include(cmake/Lv2Bundle.cmake)

target_sources(Gravlok PRIVATE ${GRAVLOK_SOURCES})
target_include_directories(Gravlok PUBLIC ${CMAKE_SOURCE_DIR}/Source)

target_compile_definitions(Gravlok PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    # Assertions reach the current logger in every build type, so the test binary can fail on them.
    JUCE_LOG_ASSERTIONS=1)

# The standalone program runs our own application and window (Source/standalone); only the
# framework's standalone wrapper reads the switch, so the shared code is not rebuilt for it.
target_compile_definitions(Gravlok_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
# The window's size hints and its desktop name go to the X server directly (FixedSizeHints.cpp,
# DesktopWindowName.cpp in Source/standalone/desktop); the plug-in never uses that code, so only the
# program links Xlib.
pkg_check_modules(GRAVLOK_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(Gravlok_Standalone PRIVATE PkgConfig::GRAVLOK_X11)

target_link_libraries(Gravlok
    PRIVATE
        GravlokResources
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        PkgConfig::GRAVLOK_SYSTEM_LIBS
        juce::juce_recommended_config_flags)

# Our own sources get the strict warnings; the framework's module code keeps its own.
# Nothing here reads floating-point exception flags; without them GCC also vectorises loops
# whose arithmetic follows a clamp (the samples come out the same).
set_source_files_properties(${GRAVLOK_SOURCES} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra;-fno-trapping-math")

# Tests, benchmark and tools link the already built shared code and borrow its includes and
# definitions, so the framework compiles once per build tree.
function(gravlok_use_shared_code target)
    target_link_libraries(${target} PRIVATE Gravlok GravlokResources)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Gravlok,INCLUDE_DIRECTORIES>
        ${CMAKE_SOURCE_DIR}/Source)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Gravlok,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
