/*
 * Runs each scan on a thread that reports back only through queued messages. A posted message acts
 * only if the scanner still exists and the cancel flag captured with its run is still false. Every
 * start first cancels, which sets the old flag and creates a new one, so messages left over from
 * an earlier run stay silent.
 */
#include "views/UserIRScanner.h"

#include "processor/GravlokAudioProcessor.h"

#include <system_error>

UserIRScanner::UserIRScanner (GravlokAudioProcessor& p)
    : processor (p), cancelFlag (std::make_shared<std::atomic<bool>> (false))
{
}

UserIRScanner::~UserIRScanner()
{
    cancel();
}

bool UserIRScanner::start (UserIRScan::Job job)
{
    cancel();

    // Taken after cancel has replaced the flag, so no earlier run shares it.
    auto flag = cancelFlag;
    auto finished = std::make_shared<std::atomic<bool>> (false);
    juce::WeakReference<UserIRScanner> self (this);

    // The thread touches only its job, its flags and the copies below; everything it says
    // reaches this object through the message queue, checked against the weak reference there.
    auto run = [self, flag, finished, job = std::move (job)]
    {
        auto result = UserIRScan::scan (job, *flag, [&self, &flag] (int index, int numFiles)
        {
            juce::MessageManager::callAsync ([self, flag, index, numFiles]
            {
                // The scan counts from zero, so the first of five files reports (1, 5).
                if (auto* scanner = self.get(); scanner != nullptr && ! flag->load() && scanner->onProgress != nullptr)
                    scanner->onProgress (index + 1, numFiles);
            });
        });

        auto shared = std::make_shared<UserIRScan::Result> (std::move (result));

        juce::MessageManager::callAsync ([self, flag, shared]
        {
            if (auto* scanner = self.get(); scanner != nullptr && ! flag->load())
            {
                // Cleared before the callback, so that onFinished can start another scan without
                // its state being overwritten.
                scanner->scanning = false;

                if (scanner->onFinished != nullptr)
                    scanner->onFinished (std::move (*shared));
            }
        });

        finished->store (true);
    };

    try
    {
        thread = std::make_unique<std::thread> (std::move (run));
    }
    catch (const std::system_error&)
    {
        // cancel already left no thread and scanning false, so a failed start leaves the scanner
        // idle.
        return false;
    }

    finishedFlag = std::move (finished);
    scanning = true;
    return true;
}

void UserIRScanner::cancel()
{
    cancelFlag->store (true);
    scanning = false;

    if (thread != nullptr)
        processor.adoptBackgroundJob (std::move (thread), cancelFlag, std::move (finishedFlag));

    thread.reset();
    finishedFlag.reset();
    cancelFlag = std::make_shared<std::atomic<bool>> (false);
}
