#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace
{
// Assertions arrive here as log lines (JUCE_LOG_ASSERTIONS); each one fails the running test,
// and one outside any test (start-up, shutdown) fails the whole run.
class AssertionFailingLogger final : public juce::Logger
{
public:
    std::atomic<bool> failedOutsideTests { false };

private:
    void logMessage (const juce::String& message) override
    {
        if (! message.startsWith ("JUCE Assertion failure"))
        {
            std::cerr << message << std::endl;
            return;
        }

        if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
        {
            ADD_FAILURE() << message;
            return;
        }

        std::cerr << message << std::endl;
        failedOutsideTests = true;
    }
};
} // namespace

// One JUCE start-up for the whole binary: message manager, timers and the default look-and-feel.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    AssertionFailingLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    juce::Logger::setCurrentLogger (nullptr);
    return logger.failedOutsideTests ? 1 : result;
}
