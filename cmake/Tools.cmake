# Developer tools. The benchmark lives apart from the tests so the test build stays quick.
find_package(benchmark REQUIRED)

add_executable(gravlok_bench tools/bench/Bench.cpp tools/ProcessorSetup.h)
gravlok_use_shared_code(gravlok_bench)
target_include_directories(gravlok_bench PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(gravlok_bench PRIVATE benchmark::benchmark)

add_executable(gravlok_render tools/render/Render.cpp tools/ProcessorSetup.h)
gravlok_use_shared_code(gravlok_render)
target_include_directories(gravlok_render PRIVATE ${CMAKE_SOURCE_DIR}/tools)

# Generator of the committed cabinet responses and pictures (tools/resources/README.md).
add_subdirectory(tools/resources)

# Offscreen pictures of the real editor, one PNG per tab plus the overlays.
add_executable(gravlok_snapshot tools/snapshot/Snapshot.cpp tools/snapshot/PresetSnapshots.cpp
    tools/snapshot/PresetSnapshots.h tools/ProcessorSetup.h)
gravlok_use_shared_code(gravlok_snapshot)
target_include_directories(gravlok_snapshot PRIVATE ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/tests)

# Generator of the views' finished artwork (tools/art/make-art.sh).
add_subdirectory(tools/art)
