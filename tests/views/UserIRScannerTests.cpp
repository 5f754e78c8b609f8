/*
 * Drives a scanner of impulse-response folders against a real processor and pins down its callback
 * contract: where calls arrive, what silences them, and who ends up owning the worker thread. Each
 * test writes wav files into a temporary folder, turns that folder into a job and starts it.
 * Callbacks come through the message loop, which the test body itself has to pump, either until a
 * condition holds or for a fixed time.
 */
#include "processor/ProcessorTestSupport.h"
#include "support/CraftedWav.h"
#include "ui/UiTestSupport.h"
#include "views/UserIRScanner.h"

#include <gtest/gtest.h>

namespace
{
using namespace testsupport;
using Access = GravlokAudioProcessorTestAccess;

UserIRScan::Job jobFor (const juce::File& folder)
{
    return UserIRScan::makeJob (UserIRScan::collectCandidates ({ folder }));
}

void fill (const TemporaryFolder& dir, int numFiles)
{
    // Padding to three digits keeps name order equal to number order: 7 becomes ir007.wav.
    for (int i = 0; i < numFiles; ++i)
        writeWav (dir / ("ir" + juce::String (i).paddedLeft ('0', 3) + ".wav").toRawUTF8());
}

TEST (UserIRScanner, ReportsProgressAndTheResultOnTheMessageThread)
{
    TemporaryFolder dir;
    fill (dir, 5);
    GravlokAudioProcessor processor;
    UserIRScanner scanner (processor);
    juce::Array<int> progress;
    std::optional<UserIRScan::Result> result;
    scanner.onProgress = [&] (int done, int numFiles)
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        EXPECT_EQ (numFiles, 5);
        progress.add (done);
    };
    scanner.onFinished = [&] (UserIRScan::Result r) { result = std::move (r); };

    ASSERT_TRUE (scanner.start (jobFor (dir.folder)));
    EXPECT_TRUE (scanner.isScanning());
    ASSERT_TRUE (uitest::pumpUntil ([&] { return result.has_value(); }));

    EXPECT_EQ (result->loaded, 5);
    // Progress counts files done, starting at 1, with no step skipped or repeated.
    EXPECT_EQ (progress, juce::Array<int> ({ 1, 2, 3, 4, 5 }));
    EXPECT_FALSE (scanner.isScanning());
}

TEST (UserIRScanner, CancelAndDestroyDropEverythingAndHandTheThreadOver)
{
    TemporaryFolder dir;
    fill (dir, 200);

    // The first pass cancels explicitly; the second leaves it to the scanner's destructor.
    for (const auto destroy : { false, true })
    {
        GravlokAudioProcessor processor;
        int calls = 0;

        {
            UserIRScanner scanner (processor);
            scanner.onProgress = [&] (int, int) { ++calls; };
            scanner.onFinished = [&] (UserIRScan::Result) { ++calls; };
            ASSERT_TRUE (scanner.start (jobFor (dir.folder)));

            if (! destroy)
                scanner.cancel();

            EXPECT_EQ (calls, 0);
            // Cancelling hands the thread over at once, while in the destroy pass the scanner
            // still holds it until the block ends.
            EXPECT_EQ (Access::numAdoptedJobs (processor), destroy ? 0u : 1u);
        }

        EXPECT_EQ (Access::numAdoptedJobs (processor), 1u);
        // Gives anything already queued the chance to arrive, so a late callback would be counted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        EXPECT_EQ (calls, 0);
        // The processor's destruction joins the thread.
    }
}

TEST (UserIRScanner, ANewScanSupersedesTheOldAndFinishedThreadsDoNotPileUp)
{
    TemporaryFolder first, second;
    fill (first, 100);
    fill (second, 2);
    GravlokAudioProcessor processor;
    UserIRScanner scanner (processor);
    juce::Array<int> loaded;
    scanner.onFinished = [&] (UserIRScan::Result r) { loaded.add (r.loaded); };

    ASSERT_TRUE (scanner.start (jobFor (first.folder)));
    ASSERT_TRUE (scanner.start (jobFor (second.folder)));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! loaded.isEmpty(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // A result from the superseded scan would show up here as an extra entry.
    EXPECT_EQ (loaded, juce::Array<int> ({ 2 }));

    for (int i = 0; i < 10; ++i)
    {
        ASSERT_TRUE (scanner.start (jobFor (second.folder)));
        ASSERT_TRUE (uitest::pumpUntil ([&] { return ! scanner.isScanning(); }));
    }

    // Each start handed the previous, finished thread over; those were joined at the next.
    EXPECT_LE (Access::numAdoptedJobs (processor), 2u);
    // One result from the superseding scan plus ten from the loop.
    EXPECT_EQ (loaded.size(), 11);
}
} // namespace
