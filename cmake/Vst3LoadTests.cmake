# A small host of its own: it compiles the framework with VST3 hosting on, which the plug-in's
# shared code must not have, and loads the built bundle as a host would.
juce_add_console_app(GravlokVst3LoadTests PRODUCT_NAME "GravlokVst3LoadTests")
target_sources(GravlokVst3LoadTests PRIVATE tests/main.cpp tests/processor/TemporaryHomeEnvironment.cpp tests/processor/Vst3LoadTests.cpp)
target_compile_definitions(GravlokVst3LoadTests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    GRAVLOK_VST3_PATH="$<GENEX_EVAL:$<TARGET_PROPERTY:Gravlok_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
target_link_libraries(GravlokVst3LoadTests PRIVATE
    juce::juce_audio_processors
    PkgConfig::GRAVLOK_SYSTEM_LIBS
    GTest::gtest
    juce::juce_recommended_config_flags)
target_include_directories(GravlokVst3LoadTests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(GravlokVst3LoadTests Gravlok_VST3)

# The processor writes its state first; the plug-in tests compare against those bytes.
set(GRAVLOK_STATE_EXCHANGE ${CMAKE_BINARY_DIR}/processor-state.bin)
add_test(NAME CrossBuildStateWriter
    COMMAND GravlokTests --gtest_filter=CrossBuildState.*)
set_tests_properties(CrossBuildStateWriter PROPERTIES
    ENVIRONMENT "GRAVLOK_STATE_EXCHANGE=${GRAVLOK_STATE_EXCHANGE}"
    FIXTURES_SETUP processorState)
gtest_discover_tests(GravlokVst3LoadTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "GRAVLOK_STATE_EXCHANGE=${GRAVLOK_STATE_EXCHANGE}"
               FIXTURES_REQUIRED processorState)
