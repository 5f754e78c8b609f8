find_package(GTest REQUIRED)
include(GoogleTest)

set(GRAVLOK_TEST_SOURCES
    tests/main.cpp
    tests/support/AllocationCounter.cpp
    tests/support/AllocationCounter.h
    tests/support/AllocationCounterTests.cpp

    # engine
    tests/engine/AmpSectionTests.cpp
    tests/engine/AmpTestSupport.h
    tests/engine/CabConvolverTests.cpp
    tests/engine/CabinetSectionTests.cpp
    tests/engine/CabTestSupport.h
    tests/engine/ChannelEngineTests.cpp
    tests/engine/ChannelTestSupport.h
    tests/engine/ChorusRackTests.cpp
    tests/engine/DelayRackTests.cpp
    tests/engine/DspHelpersTests.cpp
    tests/engine/NoiseGateTests.cpp
    tests/engine/PartitionedConvolverTests.cpp
    tests/engine/PedalTests.cpp
    tests/engine/PowerStageTests.cpp
    tests/engine/Preamp7170Tests.cpp
    tests/engine/RackEngineTests.cpp
    tests/engine/RackTestSupport.h
    tests/engine/ReverbCoreParametersTests.cpp
    tests/engine/ReverbCoreTests.cpp
    tests/engine/ReverbRackTests.cpp
    tests/engine/ReverbTestSupport.h
    tests/engine/ShapingCurvesTests.cpp
    tests/engine/ToneStackTests.cpp
    tests/engine/TunerAnalyserTests.cpp
    tests/engine/TunerEngineTests.cpp
    tests/engine/TunerPitchDetectorTests.cpp
    tests/engine/TunerTestSupport.h
    tests/engine/UnmudTests.cpp
    tests/engine/UserIRBankTests.cpp

    # processor
    tests/processor/CabEqStageTests.cpp
    tests/processor/CrossBuildState.h
    tests/processor/CrossBuildStateTests.cpp
    tests/processor/FactoryCabsTests.cpp
    tests/processor/ImpulseResponseTests.cpp
    tests/processor/LayoutTestHost.h
    tests/processor/LimiterTests.cpp
    tests/processor/ModifiedPresetTests.cpp
    tests/processor/ParameterLayoutTests.cpp
    tests/processor/PresetDocumentTests.cpp
    tests/processor/PresetFolderTests.cpp
    tests/processor/ProcessorBlockTests.cpp
    tests/processor/ProcessorLifecycleTests.cpp
    tests/processor/ProcessorPrepareTests.cpp
    tests/processor/ProcessorRoutingTests.cpp
    tests/processor/ProcessorSettingsTests.cpp
    tests/processor/ProcessorSmokeTests.cpp
    tests/processor/ProcessorStateTests.cpp
    tests/processor/ProcessorTestSupport.h
    tests/processor/RealtimeTests.cpp
    tests/processor/ShippedPresetTests.cpp
    tests/processor/SoundTests.cpp
    tests/processor/StateFuzzTests.cpp
    tests/processor/StateTestSupport.h
    tests/processor/StateTreeTests.cpp
    tests/processor/TemporaryHome.h
    tests/processor/TemporaryHomeEnvironment.cpp
    tests/processor/TunerFifoTests.cpp
    tests/processor/UserIRStateTests.cpp
    tests/processor/ValueTextsTests.cpp

    # presets
    tests/presets/ShippedPresetsTests.cpp
)

add_executable(GravlokTests ${GRAVLOK_TEST_SOURCES})
gravlok_use_shared_code(GravlokTests)
target_include_directories(GravlokTests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(GravlokTests PRIVATE GTest::gtest)
# Cases are listed when ctest runs, not at build time, so a build never executes the tests.
gtest_discover_tests(GravlokTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "GRAVLOK_TEST=1")
include(cmake/Vst3LoadTests.cmake)
