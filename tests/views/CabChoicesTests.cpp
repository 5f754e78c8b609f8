// The cabinet view's plain choices: arrow steps, the row the menu opens on, the blend read-out and
// memory, the random pick and the value texts.
#include "views/CabChoices.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct StepCase { int current, count, next, previous; };

TEST (CabChoices, ArrowsWrapAtBothEnds)
{
    const StepCase cases[] = {
        { 25, 25, 1, 24 },  { 1, 25, 2, 25 },  { 12, 25, 13, 11 },
        { 3, 3, 1, 2 },     { 1, 3, 2, 3 },    { 2, 3, 3, 1 },
        { 1, 1, 1, 1 },     { 0, 25, 1, 25 },  { 7, 3, 1, 3 },     // nothing selected; past the list
        { 1, 0, 1, 1 },                                           // empty catalogue counts as one
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.current) + " of " + juce::String (c.count));
        EXPECT_EQ (CabChoices::nextNumber (c.current, c.count), c.next);
        EXPECT_EQ (CabChoices::previousNumber (c.current, c.count), c.previous);
    }
}

TEST (CabChoices, MenuOpensOnTheTickedEntrysRow)
{
    const std::pair<int, int> cases[] = { { 1, 3 }, { 2, 4 }, { 12, 14 }, { 25, 27 }, { 40, 42 }, { 0, 0 }, { -1, 0 } };

    for (const auto& [ticked, row] : cases)
        EXPECT_EQ (CabChoices::menuInitialRow (ticked), row) << ticked;
}

TEST (CabChoices, BlendReadoutFollowsFloatArithmetic)
{
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "100% CAB 1" }, { 1.0f, "100% CAB 2" }, { 0.5f, "50% / 50%" }, { 0.25f, "75% / 25%" },
        { 0.3f, "70% / 30%" },  { 0.999f, "0% / 100%" }, { 0.001f, "99% / 1%" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (CabChoices::blendReadout (value), text) << value;

    for (int i = 1; i < 1000; ++i)
    {
        const auto parts = juce::StringArray::fromTokens (CabChoices::blendReadout ((float) i / 1000.0f), "/", {});
        ASSERT_EQ (parts.size(), 2);
        EXPECT_EQ (parts[0].getIntValue() + parts[1].trim().getIntValue(), 100) << i;
    }
}

TEST (CabChoices, BlendSliderShowsTheSoundingCabinet)
{
    EXPECT_EQ (CabChoices::blendSliderPosition (true, true, 0.3f), 0.3f);
    EXPECT_EQ (CabChoices::blendSliderPosition (true, false, 0.3f), 0.0f);
    EXPECT_EQ (CabChoices::blendSliderPosition (false, true, 0.3f), 1.0f);
    EXPECT_EQ (CabChoices::blendSliderPosition (false, false, 1.0f), 0.5f);
}

// One step of a power scenario: the cabinets' power after the change and what the blend must become.
struct PowerStep { bool on1, on2; float blendBefore; std::optional<float> write; };

TEST (CabChoices, BlendMemoryScenarios)
{
    const std::vector<std::vector<PowerStep>> scenarios = {
        // cab 2 off at 0.3 forces cabinet 1; on again restores 0.3
        { { true, false, 0.3f, 0.0f }, { true, true, 0.0f, 0.3f } },
        // cab 1 off forces cabinet 2; cab 2 off too writes nothing; both back restores the first blend
        { { false, true, 0.4f, 1.0f }, { false, false, 1.0f, std::nullopt }, { true, true, 1.0f, 0.4f } },
        // straight from both on to both off: remembered, nothing written
        { { false, false, 0.7f, std::nullopt }, { true, true, 0.7f, 0.7f } },
        // moving between single cabinets writes nothing
        { { true, false, 0.2f, 0.0f }, { false, true, 0.0f, std::nullopt }, { true, true, 0.0f, 0.2f } },
    };

    for (size_t s = 0; s < scenarios.size(); ++s)
    {
        CabChoices::BlendMemory memory;

        for (size_t i = 0; i < scenarios[s].size(); ++i)
        {
            const auto& step = scenarios[s][i];
            EXPECT_EQ (memory.powerChanged (step.on1, step.on2, step.blendBefore), step.write) << "scenario " << s << " step " << i;
        }
    }
}

TEST (CabChoices, ReseedTakesTheNewStateWithoutWriting)
{
    CabChoices::BlendMemory memory;
    ASSERT_EQ (memory.powerChanged (true, false, 0.3f), 0.0f);

    // A preset with both cabinets on at 0.8: the power post that follows writes nothing.
    memory.reseed (true, true, 0.8f);
    EXPECT_EQ (memory.powerChanged (true, true, 0.8f), std::nullopt);

    // A preset with cabinet 2 off holding 0.6: turning cabinet 2 on brings its 0.6 back.
    memory.reseed (true, false, 0.6f);
    EXPECT_EQ (memory.powerChanged (true, false, 0.6f), std::nullopt);
    EXPECT_EQ (memory.powerChanged (true, true, 0.6f), 0.6f);
}

TEST (CabChoices, RandomPickNeverKeepsTheCurrentOrTheExcludedEntry)
{
    std::mt19937 generator (1234);
    std::set<int> seen;

    for (int i = 0; i < 500; ++i)
    {
        const auto pick = CabChoices::pickRandomIndex (25, 7, 12, generator);
        ASSERT_TRUE (pick.has_value());
        EXPECT_NE (*pick, 7);
        EXPECT_NE (*pick, 12);
        EXPECT_GE (*pick, 1);
        EXPECT_LE (*pick, 25);
        seen.insert (*pick);
    }

    EXPECT_EQ (seen.size(), 23u);

    struct Case { int count, current, exclude; std::optional<int> pick; };
    const Case cases[] = {
        { 2, 1, 0, 2 }, { 2, 2, 2, 1 },   // two entries on 1 and 2 swap
        { 2, 1, 2, 2 },                   // both on 1: the second has no other candidate than the first's pick
        { 1, 1, 0, std::nullopt }, { 0, 1, 0, std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CabChoices::pickRandomIndex (c.count, c.current, c.exclude, generator), c.pick) << c.count << " " << c.current;
}

TEST (CabChoices, ValueTexts)
{
    EXPECT_EQ (CabChoices::levelText (-3.5f), "-3.5dB");
    EXPECT_EQ (CabChoices::levelText (-60.0f), "-60.0dB");
    EXPECT_EQ (CabChoices::delayText (1.25f), "1.250ms");
    EXPECT_EQ (CabChoices::delayText (0.25f), "0.250ms");

    const std::pair<double, const char*> room[] = { { 0.0, "0%" }, { 0.5, "50%" }, { 1.0, "100%" }, { 0.257, "26%" },
                                                    { 0.125, "12%" }, { 1.5, "100%" }, { -1.0, "0%" } };
    for (const auto& [value, text] : room)
        EXPECT_EQ (CabChoices::roomText (value), text) << value;
}
} // namespace
