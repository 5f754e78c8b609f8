find_package(GTest REQUIRED)
include(GoogleTest)

set(GRAVLOK_TEST_SOURCES
    tests/main.cpp
    tests/support/AliasingFigure.cpp
    tests/support/AliasingFigure.h
    tests/support/AliasingFigureTests.cpp
    tests/support/AllocationCounter.cpp
    tests/support/AllocationCounter.h
    tests/support/AllocationCounterTests.cpp
    tests/support/CraftedWav.h
    tests/support/SanitizerBuild.h
    tests/support/TestWav.h
    tests/support/VirtualXServer.cpp

    # engine
    tests/engine/AmpSectionTests.cpp
    tests/engine/AmpTestSupport.h
    tests/engine/AudioFileChunksTests.cpp
    tests/engine/BiquadFilterTests.cpp
    tests/engine/CabConvolverTests.cpp
    tests/engine/CabinetSectionTests.cpp
    tests/engine/CabTestSupport.h
    tests/engine/ChannelEngineTests.cpp
    tests/engine/ChannelTestSupport.h
    tests/engine/ChorusRackTests.cpp
    tests/engine/DelayRackTests.cpp
    tests/engine/DspHelpersTests.cpp
    tests/engine/FactoryCabsTests.cpp
    tests/engine/HalfBandStagesTests.cpp
    tests/engine/ImpulseResponseTests.cpp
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
    tests/engine/TunerFifoTests.cpp
    tests/engine/TunerPitchDetectorTests.cpp
    tests/engine/TunerTestSupport.h
    tests/engine/UnmudTests.cpp
    tests/engine/UserIRBankTests.cpp

    # processor
    tests/processor/CabEqStageTests.cpp
    tests/processor/CrossBuildState.h
    tests/processor/CrossBuildStateTests.cpp
    tests/processor/HostBypassTests.cpp
    tests/processor/LayoutTestHost.h
    tests/processor/LimiterTests.cpp
    tests/processor/ModifiedPresetTests.cpp
    tests/processor/OversamplingTests.cpp
    tests/processor/ParameterLayoutTests.cpp
    tests/processor/PresetDocumentTests.cpp
    tests/processor/PresetFolderTests.cpp
    tests/processor/PresetSoundTests.cpp
    tests/processor/ProcessorBlockTests.cpp
    tests/processor/ProcessorBypassTests.cpp
    tests/processor/ProcessorLifecycleTests.cpp
    tests/processor/ProcessorPlayHeadTests.cpp
    tests/processor/ProcessorPrepareTests.cpp
    tests/processor/ProcessorRoutingTests.cpp
    tests/processor/ProcessorSettingsTests.cpp
    tests/processor/ProcessorSmokeTests.cpp
    tests/processor/ProcessorStateTests.cpp
    tests/processor/ProcessorTestSupport.h
    tests/processor/ProcessorThreadTests.cpp
    tests/processor/ProcessorTunerTests.cpp
    tests/processor/RePrepareTests.cpp
    tests/processor/RealtimeTests.cpp
    tests/processor/RestoredRigTests.cpp
    tests/processor/ShippedPresetContentsTests.cpp
    tests/processor/ShippedPresetFiles.h
    tests/processor/ShippedPresetInstallTests.cpp
    tests/processor/SoundTests.cpp
    tests/processor/SoundTestSupport.h
    tests/processor/StateFuzzTests.cpp
    tests/processor/StateTestSupport.h
    tests/processor/StateTreeTests.cpp
    tests/processor/TemporaryHome.h
    tests/processor/TemporaryHomeEnvironment.cpp
    tests/processor/UserIRStateTests.cpp
    tests/processor/ValueTextsTests.cpp
    tests/processor/XmlShapeTests.cpp

    # ui
    tests/ui/AnimationRegistriesTests.cpp
    tests/ui/CollapseWhitespaceTests.cpp
    tests/ui/DialogKitTests.cpp
    tests/ui/InteractiveSliderTests.cpp
    tests/ui/LookAndFeelFamilyTests.cpp
    tests/ui/PictureStoreTests.cpp
    tests/ui/PresetLookTests.cpp
    tests/ui/SharedFontsTests.cpp
    tests/ui/SharedMenuTests.cpp
    tests/ui/SoftCardTests.cpp
    tests/ui/UiTestSupport.h
    tests/ui/ValueReadoutTests.cpp
    tests/ui/RoundTripClick.cpp
    tests/ui/RoundTripClick.h
    tests/ui/XEventQueuePumpTests.cpp

    # presets
    tests/presets/PresetControllerTests.cpp
    tests/presets/PresetDialogTests.cpp
    tests/presets/PresetKeysTests.cpp
    tests/presets/PresetNavigatorTests.cpp
    tests/presets/PresetStoreTests.cpp
    tests/presets/PresetWindow.h
    tests/presets/RecordingProvider.h

    # views
    tests/views/AmpViewTests.cpp
    tests/views/ArtSockets.h
    tests/views/ArtSocketsTests.cpp
    tests/views/CabChoicesTests.cpp
    tests/views/CabEqCardTests.cpp
    tests/views/CabSelectorTests.cpp
    tests/views/CabViewTests.cpp
    tests/views/CabViewTestSupport.h
    tests/views/PedalsViewTests.cpp
    tests/views/RackImageControlsTests.cpp
    tests/views/RackViewTestSupport.h
    tests/views/ReverbDecayRangeTests.cpp
    tests/views/SFXViewTests.cpp
    tests/views/TabViewTests.cpp
    tests/views/TunerComponentTests.cpp
    tests/views/UserIRScannerTests.cpp
    tests/views/UserIRScanTests.cpp

    # editor
    tests/editor/ComponentLifecycleTests.cpp
    tests/editor/ComponentTreeTests.cpp
    tests/editor/DialogTests.cpp
    tests/editor/EditorDialogTests.cpp
    tests/editor/EditorGateTextTests.cpp
    tests/editor/EditorLayoutTests.cpp
    tests/editor/EditorPresetTests.cpp
    tests/editor/EditorTestSupport.h
    tests/editor/EditorTunerTests.cpp
    tests/editor/EditorWindowTests.cpp
    tests/editor/HostNoticeTests.cpp
    tests/editor/StageCardTests.cpp
    tests/editor/WordmarkMenuTests.cpp

    # standalone/audio
    tests/standalone/audio/devices/ChosenInputTests.cpp
    tests/standalone/audio/alsa/AlsaDeviceTests.cpp
    tests/standalone/audio/alsa/HeldAlsaHints.h
    tests/standalone/audio/alsa/AlsaStreamPlanTests.cpp
    tests/standalone/audio/alsa/AlsaStreamsTests.cpp
    tests/standalone/audio/BackgroundCallsDrain.cpp
    tests/standalone/audio/threads/BoundedCallTests.cpp
    tests/standalone/audio/threads/ThreadRunDelayTests.cpp
    tests/standalone/audio/ChannelBits.h
    tests/standalone/audio/CountingCallback.h
    tests/standalone/audio/take/DeviceClockTests.cpp
    tests/standalone/audio/devices/DeviceDecisionTests.cpp
    tests/standalone/audio/take/ProgramRunTests.cpp
    tests/standalone/audio/devices/DeviceOpeningTests.cpp
    tests/standalone/audio/devices/DeviceOwnerTests.cpp
    tests/standalone/audio/devices/DeviceRestartTests.cpp
    tests/standalone/audio/devices/DeviceWatchTests.cpp
    tests/standalone/audio/FakeAudioDevice.h
    tests/standalone/audio/devices/JackDeviceTypeTests.cpp
    tests/standalone/audio/take/JackRecordingTests.cpp
    tests/standalone/audio/take/LossVerdictTests.cpp
    tests/standalone/audio/take/RecorderTests.cpp
    tests/standalone/audio/devices/StandaloneDeviceRulesTests.cpp

    # standalone/desktop
    tests/standalone/desktop/QuitSignalsTests.cpp
    tests/standalone/desktop/QuitWatchdogTests.cpp
    tests/standalone/desktop/ServerWindow.cpp
    tests/standalone/desktop/ServerWindow.h
    tests/standalone/desktop/WindowDestroyWatchTests.cpp
    tests/standalone/desktop/WindowPlaceTests.cpp

    # standalone/look
    tests/standalone/look/BrandedOkDialogTests.cpp
    tests/standalone/look/StandaloneLookAndFeelTests.cpp

    # standalone/shell
    tests/standalone/shell/ChannelGridTests.cpp
    tests/standalone/shell/DeviceChoiceTests.cpp
    tests/standalone/shell/HolderTestSupport.h
    tests/standalone/shell/LineLoggerTests.cpp
    tests/standalone/shell/PluginHolderTests.cpp
    tests/standalone/shell/SettingsFileTests.cpp
    tests/standalone/shell/SettingsPageTests.cpp
    tests/standalone/shell/StandaloneBannerTests.cpp
    tests/standalone/shell/StandaloneWindowTests.cpp
)

add_executable(GravlokTests ${GRAVLOK_TEST_SOURCES})
gravlok_use_shared_code(GravlokTests)
target_include_directories(GravlokTests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(GravlokTests PRIVATE GRAVLOK_TESTS_SOURCE_DIR="${CMAKE_SOURCE_DIR}/tests")
# The tests open real windows on a bare virtual X server (see tests/support/VirtualXServer.cpp);
# the JACK test plays its signal through a client of its own.
pkg_check_modules(GRAVLOK_TEST_X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(GRAVLOK_TEST_JACK REQUIRED IMPORTED_TARGET jack)
target_link_libraries(GravlokTests PRIVATE GTest::gtest PkgConfig::GRAVLOK_TEST_X11 PkgConfig::GRAVLOK_TEST_JACK)
# Cases are listed when ctest runs, not at build time, so a build never executes the tests.
# Suites that open real windows share one X server, and keyboard focus there is global: they take
# a lock so they run one at a time while everything else runs in parallel. So do the cases that
# take the server's focus from another client's window (a focus grab, a modal box or file chooser,
# a menu handing the focus back): run beside a window suite, they took its focus for good.
set(GRAVLOK_WINDOW_SUITES "DialogHost.*:HostNotice.*:ComponentLifecycle.*:SharedMenu.*:ValueReadouts.*:WordmarkMenu.*:PresetController.*:PresetDialogs.*:StandaloneWindowOnScreen.*:XEventQueue.*")
string(APPEND GRAVLOK_WINDOW_SUITES ":OrvGraDialogLookAndFeel.TextEditorIsRoundedAndOutlinedOnlyWithFocus"
    ":EditorWindow.AClickReadOffTheConnectionReachesItsButtonAtRest:CabViewScan.*"
    ":CabView.MenuOpensOnceAndItsCloseReleasesTheHover:*CabSelectorOpenList.*"
    ":SettingsPage.ADeviceThatCannotOpenIsTriedOnceAndItsErrorStaysUntilDismissed"
    ":SettingsPage.ChoosingADeviceThatCannotOpenNamesItAndTheDeviceUsedInstead")
# Every JACK server and client of one user shares a metadata database that each server deletes
# when it exits: the cases and scripts with a JACK server of their own take another lock.
set(GRAVLOK_JACK_SUITES "JackDevice.*:JackDeviceAsync.*")
gtest_discover_tests(GravlokTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    TEST_FILTER "-${GRAVLOK_WINDOW_SUITES}:${GRAVLOK_JACK_SUITES}"
    PROPERTIES ENVIRONMENT "GRAVLOK_TEST=1")
gtest_discover_tests(GravlokTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    TEST_FILTER "${GRAVLOK_WINDOW_SUITES}"
    PROPERTIES ENVIRONMENT "GRAVLOK_TEST=1" RESOURCE_LOCK x11-focus)
gtest_discover_tests(GravlokTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    TEST_FILTER "${GRAVLOK_JACK_SUITES}"
    PROPERTIES ENVIRONMENT "GRAVLOK_TEST=1" RESOURCE_LOCK jack-server TIMEOUT 300)
include(cmake/HostTests.cmake)

# The standalone program driven from outside under the suite's X server (xdotool, ImageMagick);
# the snapshot tool draws its references. Serial: it moves the one shared pointer.
if(GRAVLOK_BUILD_TOOLS)
    add_test(NAME EditorStandaloneEndToEnd
        COMMAND ${CMAKE_SOURCE_DIR}/tests/editor/StandaloneEndToEnd.sh
                $<TARGET_FILE:Gravlok_Standalone> $<TARGET_FILE:gravlok_snapshot> ${CMAKE_BINARY_DIR}/end-to-end)
    set_tests_properties(EditorStandaloneEndToEnd PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)
    add_test(NAME PresetStandaloneEndToEnd
        COMMAND ${CMAKE_SOURCE_DIR}/tests/presets/PresetEndToEnd.sh
                $<TARGET_FILE:Gravlok_Standalone> $<TARGET_FILE:gravlok_snapshot> ${CMAKE_BINARY_DIR}/preset-end-to-end)
    set_tests_properties(PresetStandaloneEndToEnd PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)
endif()

# How the end-to-end scripts judge a recording of the outputs, on crafted recordings.
add_test(NAME OutputPeakJudge COMMAND ${CMAKE_SOURCE_DIR}/tests/support/output_peak_tests.py)
# How the JACK tests free a registry full of dead servers' names, on crafted registries.
add_test(NAME JackRegistryReclaim COMMAND ${CMAKE_SOURCE_DIR}/tests/support/jack_registry_tests.py)

# The standalone program on a JACK dummy server of its own, driven from outside with xdotool.
# Serial: it moves the one shared pointer.
add_test(NAME StandaloneAppEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/shell/StandaloneAppEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/standalone-end-to-end)
set_tests_properties(StandaloneAppEndToEnd PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE RESOURCE_LOCK jack-server)

# The standalone program under a window manager (openbox) on an X server and JACK server of its
# own, driven from outside with xdotool: its own display, so it may run beside the others.
add_test(NAME WindowManagerEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/desktop/WindowManagerEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/window-manager-end-to-end)
set_tests_properties(WindowManagerEndToEnd PROPERTIES TIMEOUT 180 RESOURCE_LOCK jack-server)

# The standalone program without an X display: it says so and ends, the sound card never opened.
add_test(NAME NoDisplayEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/shell/NoDisplayEndToEnd.sh $<TARGET_FILE:Gravlok_Standalone>)
set_tests_properties(NoDisplayEndToEnd PROPERTIES TIMEOUT 120)

# A settings file cut short behind a link, on an X server of its own: kept, said, written through.
add_test(NAME DamagedSettingsEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/shell/DamagedSettingsEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/damaged-settings-end-to-end)
set_tests_properties(DamagedSettingsEndToEnd PROPERTIES TIMEOUT 180)

# A quit whose save is long (a settings file of 50,000 keys): the rig lands, or status 1 says it did not.
add_test(NAME QuitSaveEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/desktop/QuitSaveEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/quit-save-end-to-end)
set_tests_properties(QuitSaveEndToEnd PROPERTIES TIMEOUT 420)

# Damaged settings and presets and a second input, under openbox on an X server and a JACK server
# of its own (two capture ports). Serial: its menu clicks and load flashes are timed.
add_test(NAME DamagedFilesEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/shell/DamagedFilesEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/damaged-files-end-to-end)
set_tests_properties(DamagedFilesEndToEnd PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE RESOURCE_LOCK jack-server)

# The window's frame over 10 starts under openbox on an X server of its own, with busy loops the
# test starts itself. Serial: the loops would slow every test beside it.
add_test(NAME FramePlaceEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/desktop/FramePlaceEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/frame-place-end-to-end)
set_tests_properties(FramePlaceEndToEnd PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
if(NOT GRAVLOK_SANITIZE STREQUAL "")
    # Instrumented, each start beside the busy loops takes about a minute (see the script).
    set_tests_properties(FramePlaceEndToEnd PROPERTIES TIMEOUT 1800)
endif()

# The JACK server stopped and started again under the same name while the program plays.
add_test(NAME JackRestartEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/JackRestartEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/jack-restart-end-to-end)
set_tests_properties(JackRestartEndToEnd PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE RESOURCE_LOCK jack-server)

# The open tuner through a device restart: a new input channel on a JACK dummy server of its own.
add_test(NAME TunerRestartEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/TunerRestartEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/tuner-restart-end-to-end)
set_tests_properties(TunerRestartEndToEnd PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE RESOURCE_LOCK jack-server)

# A patch made outside the program stays, with the settings page closed and open, on a JACK dummy
# server and an X server of its own.
add_test(NAME JackPatchEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/JackPatchEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/jack-patch-end-to-end)
set_tests_properties(JackPatchEndToEnd PROPERTIES TIMEOUT 180 RESOURCE_LOCK jack-server)

# The window answers SETTINGS and CLOSE at once while the JACK server it plays through is paused,
# on a JACK dummy server and an X server of its own.
add_test(NAME PausedJackEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/PausedJackEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/paused-jack-end-to-end)
set_tests_properties(PausedJackEndToEnd PROPERTIES TIMEOUT 180 RESOURCE_LOCK jack-server)

# The first start under PipeWire's JACK (pw-jack) on a PipeWire, WirePlumber and X server of its
# own; skipped where PipeWire is not installed. Its JACK clients share the user's metadata too.
add_test(NAME PipeWireEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/PipeWireEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/pipewire-end-to-end)
set_tests_properties(PipeWireEndToEnd PROPERTIES TIMEOUT 180 RESOURCE_LOCK jack-server)

# Channels chosen in SETTINGS under pw-jack come back after each way of quitting.
add_test(NAME PipeWireQuitEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/desktop/PipeWireQuitEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/pipewire-quit-end-to-end)
set_tests_properties(PipeWireQuitEndToEnd PROPERTIES TIMEOUT 300 RESOURCE_LOCK jack-server)

# A quit in a hard state on a JACK dummy server and an X server of its own: the server paused under
# a take, then each way of quitting, and SIGTERM with SETTINGS opened on it, and SIGTERM or the window's
# close just after SETTINGS is clicked; SIGQUIT while playing; the window destroyed by another client
# under a take; the X server killed.
foreach(case paused-TERM paused-INT paused-HUP paused-QUIT paused-close settings-TERM clicked-TERM clicked-close
        playing-QUIT recording-destroy xserver-lost)
    add_test(NAME QuitEndToEnd.${case}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/desktop/QuitEndToEnd.sh
                $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/quit-end-to-end/${case} ${case})
    set_tests_properties(QuitEndToEnd.${case} PROPERTIES TIMEOUT 180 RESOURCE_LOCK jack-server)
endforeach()

# A take onto a 2 MB tmpfs that fills, on a JACK dummy server and an X server of its own; skipped
# when not root (the mount).
add_test(NAME FullDiskEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/FullDiskEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/full-disk-end-to-end)
set_tests_properties(FullDiskEndToEnd PROPERTIES TIMEOUT 180 RESOURCE_LOCK jack-server)

# A take cut off by SIGKILL reads up to about its last second, on a JACK dummy server and an X
# server of its own.
add_test(NAME KilledTakeEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/KilledTakeEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/killed-take-end-to-end)
set_tests_properties(KilledTakeEndToEnd PROPERTIES TIMEOUT 180 RESOURCE_LOCK jack-server)

# PipeWire killed and started again under the program playing through PipeWire's ALSA plug-in
# (unpacked by tools/install-deps.sh); skipped where PipeWire or the plug-in is missing. Its JACK
# clients share the user's metadata too.
add_test(NAME PipeWireRestartEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/PipeWireRestartEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_SOURCE_DIR}/.deps/pipewire-alsa ${CMAKE_BINARY_DIR}/pipewire-restart-end-to-end)
set_tests_properties(PipeWireRestartEndToEnd PROPERTIES TIMEOUT 180 RESOURCE_LOCK jack-server)

# PipeWire and WirePlumber restarted (SIGTERM, then SIGKILL) under the program playing through
# PipeWire's JACK (pw-jack); skipped where PipeWire is not installed.
add_test(NAME PipeWireJackRestartEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/PipeWireJackRestartEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/pipewire-jack-restart-end-to-end
            $<TARGET_FILE:gravlok_vanishing_alsa_device>)
set_tests_properties(PipeWireJackRestartEndToEnd PROPERTIES TIMEOUT 240 RESOURCE_LOCK jack-server)

# PipeWire paused under the program recording through pw-jack: never told as the program's.
add_test(NAME PipeWireJackPauseEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/PipeWireJackPauseEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/pipewire-jack-pause-end-to-end)
set_tests_properties(PipeWireJackPauseEndToEnd PROPERTIES TIMEOUT 240 RESOURCE_LOCK jack-server)

# On the same PipeWire: paused (SIGSTOP) and its sink destroyed under the playing, recording
# program, then quit while PipeWire is paused.
add_test(NAME PipeWirePauseEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/PipeWirePauseEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_SOURCE_DIR}/.deps/pipewire-alsa ${CMAKE_BINARY_DIR}/pipewire-pause-end-to-end)
set_tests_properties(PipeWirePauseEndToEnd PROPERTIES TIMEOUT 300 RESOURCE_LOCK jack-server)

# A listed ALSA device that cannot open, alone and beside a working one, with no JACK server: on an
# X server of its own, so it may run beside the others.
foreach(case alone beside)
    add_test(NAME BrokenDeviceEndToEnd.${case}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/BrokenDeviceEndToEnd.sh
                $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_BINARY_DIR}/broken-device-end-to-end/${case} ${case})
    set_tests_properties(BrokenDeviceEndToEnd.${case} PROPERTIES TIMEOUT 180)
endforeach()

# An ALSA device that can be pulled out (an external I/O plug-in the end-to-end tests name in their
# .asoundrc), pulled out and plugged in again under the playing program, on an X server of its own.
find_package(ALSA REQUIRED)
add_library(gravlok_vanishing_alsa_device MODULE tests/standalone/audio/VanishingAlsaDevice.c)
set_target_properties(gravlok_vanishing_alsa_device PROPERTIES PREFIX "lib" OUTPUT_NAME asound_module_pcm_gravlok_vanishing)
target_compile_definitions(gravlok_vanishing_alsa_device PRIVATE PIC)   # alsa-lib: a plug-in loaded at run time
target_link_libraries(gravlok_vanishing_alsa_device PRIVATE ALSA::ALSA m)
add_dependencies(GravlokTests gravlok_vanishing_alsa_device)
target_compile_definitions(GravlokTests PRIVATE GRAVLOK_VANISHING_ALSA_DEVICE="$<TARGET_FILE:gravlok_vanishing_alsa_device>")
add_test(NAME VanishingDeviceEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/VanishingDeviceEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> $<TARGET_FILE:gravlok_vanishing_alsa_device> ${CMAKE_BINARY_DIR}/vanishing-device-end-to-end)
set_tests_properties(VanishingDeviceEndToEnd PROPERTIES TIMEOUT 180)

# The saved device missing at start (alone, and beside a working null device), then plugged in.
foreach(case alone beside)
    add_test(NAME SavedDeviceEndToEnd.${case}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/SavedDeviceEndToEnd.sh
                $<TARGET_FILE:Gravlok_Standalone> $<TARGET_FILE:gravlok_vanishing_alsa_device>
                ${CMAKE_BINARY_DIR}/saved-device-end-to-end/${case} ${case})
    set_tests_properties(SavedDeviceEndToEnd.${case} PROPERTIES TIMEOUT 240)
endforeach()

# A JACK server started beside the ALSA card the player chose, or the one a first start played:
# SETTINGS, RESET AUDIO and a start leave the card playing.
foreach(case chosen heard)
    add_test(NAME JackBesideAlsaEndToEnd.${case}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/JackBesideAlsaEndToEnd.sh
                $<TARGET_FILE:Gravlok_Standalone> $<TARGET_FILE:gravlok_vanishing_alsa_device>
                ${CMAKE_BINARY_DIR}/jack-beside-alsa-end-to-end/${case} ${case})
    set_tests_properties(JackBesideAlsaEndToEnd.${case} PROPERTIES TIMEOUT 240 RESOURCE_LOCK jack-server)
endforeach()

# The same device hanging (I/O that waits) under the playing, recording program, released, then
# hanging as the program is told to quit.
add_test(NAME HungDeviceEndToEnd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/HungDeviceEndToEnd.sh
            $<TARGET_FILE:Gravlok_Standalone> $<TARGET_FILE:gravlok_vanishing_alsa_device> ${CMAKE_BINARY_DIR}/hung-device-end-to-end)
set_tests_properties(HungDeviceEndToEnd PROPERTIES TIMEOUT 240)

# The whole program stopped under a take, and the device's clock standing as long (three takes in
# a row): each told as whose it was, neither taken for a lost device.
foreach(case program-3 program-1.5 device-1.5-3)
    string(REPLACE "-" ";" parts ${case})
    add_test(NAME WhoWasLateEndToEnd.${case}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/WhoWasLateEndToEnd.sh
                $<TARGET_FILE:Gravlok_Standalone> $<TARGET_FILE:gravlok_vanishing_alsa_device>
                ${CMAKE_BINARY_DIR}/who-was-late-end-to-end/${case} ${parts})
    set_tests_properties(WhoWasLateEndToEnd.${case} PROPERTIES TIMEOUT 240)
endforeach()

# The same device spinning (woken every period, standing still) under the playing, recording
# program, and slow to open (5 s an open, held at first) as the program starts.
foreach(case Spinning Slow)
    string(TOLOWER ${case} folder)
    add_test(NAME ${case}DeviceEndToEnd
        COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/${case}DeviceEndToEnd.sh
                $<TARGET_FILE:Gravlok_Standalone> $<TARGET_FILE:gravlok_vanishing_alsa_device> ${CMAKE_BINARY_DIR}/${folder}-device-end-to-end)
    set_tests_properties(${case}DeviceEndToEnd PROPERTIES TIMEOUT 240)
endforeach()

# A PulseAudio of its own (unpacked by tools/install-deps.sh), the program on ALSA's pulse plug-in:
# paused under the playing, recording program, and killed and started again; skipped where
# PulseAudio is not unpacked. No JACK server.
foreach(case Pause Restart)
    string(TOLOWER ${case} folder)
    add_test(NAME PulseAudio${case}EndToEnd
        COMMAND ${CMAKE_SOURCE_DIR}/tests/standalone/audio/PulseAudio${case}EndToEnd.sh
                $<TARGET_FILE:Gravlok_Standalone> ${CMAKE_SOURCE_DIR}/.deps/pulseaudio ${CMAKE_BINARY_DIR}/pulseaudio-${folder}-end-to-end)
    set_tests_properties(PulseAudio${case}EndToEnd PROPERTIES TIMEOUT 240)
endforeach()

gravlok_sanitize_tests()
