find_package(GTest REQUIRED)
include(GoogleTest)

set(GRAVLOK_TEST_SOURCES
    tests/main.cpp
    tests/support/AllocationCounter.cpp
    tests/support/AllocationCounter.h

    # engine
    tests/engine/UnmudTests.cpp

    # processor
    tests/processor/CabEqStageTests.cpp
    tests/processor/LimiterTests.cpp
    tests/processor/ProcessorSmokeTests.cpp
    tests/processor/TunerFifoTests.cpp
    tests/processor/ValueTextsTests.cpp
)

add_executable(GravlokTests ${GRAVLOK_TEST_SOURCES})
gravlok_use_shared_code(GravlokTests)
target_include_directories(GravlokTests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(GravlokTests PRIVATE GTest::gtest)
# Cases are listed when ctest runs, not at build time, so a build never executes the tests.
gtest_discover_tests(GravlokTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "GRAVLOK_TEST=1")
include(cmake/Vst3LoadTests.cmake)
