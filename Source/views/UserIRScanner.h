#pragma once

#include "views/UserIRScan.h"

#include <memory>
#include <thread>

class GravlokAudioProcessor;

/** Runs one user impulse-response scan at a time on a thread of its own and reports back on
    the message thread. Starting a new scan, cancelling or destroying the scanner cancels the
    running one: its progress and result are dropped and its thread goes to the processor,
    which joins it (so nothing is detached and nothing waits here). Message thread only. */
class UserIRScanner
{
public:
    explicit UserIRScanner (GravlokAudioProcessor&);
    ~UserIRScanner();

    /** Before each file: (files started so far, 1-based, file count). Message thread. */
    std::function<void (int, int)> onProgress;

    /** The scan's result, once, unless it was cancelled first. Message thread. */
    std::function<void (UserIRScan::Result)> onFinished;

    /** Cancels any current scan and starts this one. False when no thread could be started. */
    bool start (UserIRScan::Job job);

    /** Cancels the current scan and hands its thread to the processor. */
    void cancel();

    /** A scan was started and its result has not arrived yet. */
    bool isScanning() const noexcept { return scanning; }

private:
    GravlokAudioProcessor& processor;
    std::unique_ptr<std::thread> thread;
    std::shared_ptr<std::atomic<bool>> cancelFlag;
    std::shared_ptr<std::atomic<bool>> finishedFlag;
    bool scanning = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UserIRScanner)
    JUCE_DECLARE_NON_COPYABLE (UserIRScanner)
};
