# Sanitizers apply to everything, JUCE included, so reports point at real frames.
# Reports from outside the project's code are named in tools/sanitizers, one reason each; every
# test appends them to the options it was started with (see gravlok_sanitize_tests).
set(GRAVLOK_SANITIZER_FILES ${CMAKE_SOURCE_DIR}/tools/sanitizers)

if(GRAVLOK_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # UBSan ignores suppressions for checks it cannot recover from: the framework's LV2 client
    # recovers from misalignment, which ubsan.supp names, and halt_on_error keeps any other fatal.
    set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp
        PROPERTIES COMPILE_OPTIONS -fsanitize-recover=alignment)
    set(GRAVLOK_SANITIZER_ENVIRONMENT
        "LSAN_OPTIONS=string_append::suppressions=${GRAVLOK_SANITIZER_FILES}/lsan.supp"
        "UBSAN_OPTIONS=string_append::suppressions=${GRAVLOK_SANITIZER_FILES}/ubsan.supp:print_stacktrace=1:halt_on_error=1")
elseif(GRAVLOK_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    # Without the longest history TSan may lose the stack a suppression matches on. Its exit
    # waits a second for other threads by default, which a quit's deadline cannot allow.
    set(GRAVLOK_SANITIZER_ENVIRONMENT
        "TSAN_OPTIONS=string_append::suppressions=${GRAVLOK_SANITIZER_FILES}/tsan.supp:history_size=7:atexit_sleep_ms=0")
elseif(NOT GRAVLOK_SANITIZE STREQUAL "")
    message(FATAL_ERROR "GRAVLOK_SANITIZE must be empty, 'address' or 'thread'")
endif()

# The end-to-end scripts' way of knowing: instrumented code runs several times slower.
if(NOT GRAVLOK_SANITIZE STREQUAL "")
    list(APPEND GRAVLOK_SANITIZER_ENVIRONMENT "GRAVLOK_SANITIZER_BUILD=set:1")
endif()

# A sanitizer build's tests know it is one (tests/support/SanitizerBuild.h) and run with the
# environment above: those of this directory now, and the cases a test binary lists when ctest
# runs, right after each list file (which sets <target>_TESTS afresh).
function(gravlok_sanitize_tests)
    if(GRAVLOK_SANITIZE STREQUAL "")
        return()
    endif()
    foreach(target GravlokTests GravlokHostTests)
        target_compile_definitions(${target} PRIVATE GRAVLOK_SANITIZER_BUILD=1)
    endforeach()
    get_property(tests DIRECTORY PROPERTY TESTS)
    set_property(TEST ${tests} PROPERTY ENVIRONMENT_MODIFICATION ${GRAVLOK_SANITIZER_ENVIRONMENT})

    set(listed ${CMAKE_BINARY_DIR}/SanitizerEnvironment.cmake)
    file(WRITE ${listed} "foreach(list GravlokTests_TESTS GravlokHostTests_TESTS)\n"
                         "    if(\${list})\n"
                         "        set_tests_properties(\${\${list}} PROPERTIES ENVIRONMENT_MODIFICATION \"${GRAVLOK_SANITIZER_ENVIRONMENT}\")\n"
                         "        unset(\${list})\n"
                         "    endif()\n"
                         "endforeach()\n")
    get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    set(interleaved "")
    foreach(include IN LISTS includes)
        list(APPEND interleaved ${include} ${listed})
    endforeach()
    set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${interleaved})
endfunction()
