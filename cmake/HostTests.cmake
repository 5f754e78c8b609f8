# A small host of its own: it compiles the framework with VST3 and LV2 hosting on, which the
# plug-in's shared code must not have, loads the built VST3 and LV2 bundles as a host would (the
# LV2 by its URI in LV2_PATH, the build's LV2 folder unless set), holds the two against each other
# and runs the render tool for the processor's own output. One host, so the framework's modules
# compile once more, not twice.
juce_add_console_app(GravlokHostTests PRODUCT_NAME "GravlokHostTests")
target_sources(GravlokHostTests PRIVATE tests/main.cpp tests/processor/TemporaryHomeEnvironment.cpp
    tests/support/VirtualXServer.cpp tests/processor/Vst3LoadTests.cpp tests/processor/Lv2LoadTests.cpp
    tests/processor/FormatBypassTests.cpp tests/processor/HostRestoreTests.cpp
    tests/processor/HostedEditorWindow.cpp tests/processor/HostedNoticeTests.cpp)
target_compile_definitions(GravlokHostTests PRIVATE
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    GRAVLOK_LV2_URI="${GRAVLOK_LV2_URI}"
    GRAVLOK_LV2_PATH="$<TARGET_FILE_DIR:Gravlok_LV2>/.."
    GRAVLOK_VST3_PATH="$<GENEX_EVAL:$<TARGET_PROPERTY:Gravlok_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    GRAVLOK_RENDER_PATH="$<TARGET_FILE:gravlok_render>"
    GRAVLOK_PRESETS_DIR="${CMAKE_SOURCE_DIR}/Resources/presets")
target_link_libraries(GravlokHostTests PRIVATE
    juce::juce_audio_processors
    juce::juce_audio_formats
    PkgConfig::GRAVLOK_SYSTEM_LIBS
    PkgConfig::GRAVLOK_TEST_X11
    GTest::gtest
    juce::juce_recommended_config_flags)
target_include_directories(GravlokHostTests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(GravlokHostTests Gravlok_LV2 Gravlok_VST3 gravlok_render)

# The processor writes its state first; the plug-in tests compare against those bytes.
set(GRAVLOK_STATE_EXCHANGE ${CMAKE_BINARY_DIR}/processor-state.bin)
add_test(NAME CrossBuildStateWriter
    COMMAND GravlokTests --gtest_filter=CrossBuildState.*)
set_tests_properties(CrossBuildStateWriter PROPERTIES
    ENVIRONMENT "GRAVLOK_STATE_EXCHANGE=${GRAVLOK_STATE_EXCHANGE}"
    FIXTURES_SETUP processorState)
# The editors moved with xdotool share the X server's one pointer and focus: nothing else runs.
set(GRAVLOK_HOST_POINTER_SUITES "Formats/HostedNotice.*")
gtest_discover_tests(GravlokHostTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    TEST_FILTER "-${GRAVLOK_HOST_POINTER_SUITES}"
    PROPERTIES ENVIRONMENT "GRAVLOK_STATE_EXCHANGE=${GRAVLOK_STATE_EXCHANGE}"
               FIXTURES_REQUIRED processorState)
gtest_discover_tests(GravlokHostTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    TEST_FILTER "${GRAVLOK_HOST_POINTER_SUITES}"
    PROPERTIES RUN_SERIAL TRUE)

# The Turtle the helper wrote parses, names the plug-in by its URI, and lilv lists it.
add_test(NAME Lv2BundleTurtle
    COMMAND ${CMAKE_SOURCE_DIR}/tests/processor/Lv2BundleTurtle.sh $<TARGET_FILE_DIR:Gravlok_LV2> ${GRAVLOK_LV2_URI})

# The bundle in jalv on a JACK dummy server of its own, then jalv's GTK window on an X server of its own.
add_test(NAME Lv2JalvEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/processor/Lv2JalvEndToEnd.sh
            $<TARGET_FILE_DIR:Gravlok_LV2> ${GRAVLOK_LV2_URI} ${CMAKE_BINARY_DIR}/lv2-end-to-end)
set_tests_properties(Lv2JalvEndToEnd PROPERTIES TIMEOUT 180 RESOURCE_LOCK jack-server)
