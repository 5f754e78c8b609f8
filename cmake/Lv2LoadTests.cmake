# A host of its own for the LV2 bundle: the framework's LV2 hosting finds it by its URI in
# LV2_PATH (the build's LV2 folder unless set). It hosts the VST3 too, to hold the two formats
# against each other, and runs the render tool for the processor's own output.

juce_add_console_app(GravlokLv2LoadTests PRODUCT_NAME "GravlokLv2LoadTests")
target_sources(GravlokLv2LoadTests PRIVATE tests/main.cpp tests/processor/TemporaryHomeEnvironment.cpp
    tests/support/VirtualXServer.cpp tests/processor/Lv2LoadTests.cpp)
target_compile_definitions(GravlokLv2LoadTests PRIVATE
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
target_link_libraries(GravlokLv2LoadTests PRIVATE
    juce::juce_audio_processors
    juce::juce_audio_formats
    PkgConfig::GRAVLOK_SYSTEM_LIBS
    PkgConfig::GRAVLOK_TEST_X11
    GTest::gtest
    juce::juce_recommended_config_flags)
target_include_directories(GravlokLv2LoadTests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(GravlokLv2LoadTests Gravlok_LV2 Gravlok_VST3 gravlok_render)

gtest_discover_tests(GravlokLv2LoadTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "GRAVLOK_STATE_EXCHANGE=${GRAVLOK_STATE_EXCHANGE}"
               FIXTURES_REQUIRED processorState)

# The Turtle the helper wrote parses, names the plug-in by its URI, and lilv lists it.
add_test(NAME Lv2BundleTurtle
    COMMAND ${CMAKE_SOURCE_DIR}/tests/processor/Lv2BundleTurtle.sh $<TARGET_FILE_DIR:Gravlok_LV2> ${GRAVLOK_LV2_URI})

# The bundle in jalv on a JACK dummy server of its own, then jalv's GTK window on an X server of its own.
add_test(NAME Lv2JalvEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/processor/Lv2JalvEndToEnd.sh
            $<TARGET_FILE_DIR:Gravlok_LV2> ${GRAVLOK_LV2_URI} ${CMAKE_BINARY_DIR}/lv2-end-to-end)
set_tests_properties(Lv2JalvEndToEnd PROPERTIES TIMEOUT 180)
