/*
 * Pins down the timing of flashes and hover glides on a clock the tests move by hand, by setting
 * now or calling advance, so no result depends on real time. The animation state is reached
 * through free functions that take a component and lives outside the fixture. That is why tests
 * purge their components at the end and the teardown purges the shared parent.
 */
#include "UiTestSupport.h"

namespace
{
class AnimationRegistries : public uitest::ManualClockTest
{
protected:
    void TearDown() override
    {
        // The parent is a fixture member and still alive here, while components local to a test
        // body have already been destroyed and have left it.
        purgeAnimationRegistries (&parent);
        uitest::ManualClockTest::TearDown();
    }

    juce::Component parent;
};
} // namespace

TEST_F (AnimationRegistries, AttackReleaseFlashTimeline)
{
    juce::Component c;
    triggerFlash (&c);

    struct Step { juce::uint32 atMs; float level; };
    // A rise over 50 ms, then a fall over 300 ms: 25 / 50 = 0.5 on the way up, 1 - 150 / 300 = 0.5
    // at 200 ms, and 1 / 300 one millisecond before the end.
    const Step steps[] = { { 0, 0.0f }, { 25, 0.5f }, { 50, 1.0f }, { 200, 0.5f }, { 349, 1.0f / 300.0f }, { 350, 0.0f }, { 900, 0.0f } };
    const auto start = now;

    for (const auto& s : steps)
    {
        now = start + s.atMs;
        EXPECT_NEAR (getFlashLevel (&c), s.level, 1.0e-5f) << s.atMs << " ms";
    }

    now = start + 350;
    tickFlashes();
    EXPECT_EQ (getFlashLevel (&c), 0.0f);
    triggerFlash (&c); // a restart after the sweep starts a fresh entry
    advance (50);
    EXPECT_FLOAT_EQ (getFlashLevel (&c), 1.0f);
    purgeAnimationRegistries (&c);
}

TEST_F (AnimationRegistries, ColourFlashInterpolatesAndExpires)
{
    juce::Component c;
    juce::Colour colour;
    startColourFlash (&c, juce::Colours::black, juce::Colours::white, 100);

    EXPECT_TRUE (getColourFlash (&c, colour));
    EXPECT_EQ (colour, juce::Colours::black);
    advance (50);
    ASSERT_TRUE (getColourFlash (&c, colour));
    // Halfway from black to white. The tolerance leaves room for 8-bit colour channels, where 128
    // / 255 is about 0.502.
    EXPECT_NEAR (colour.getFloatRed(), 0.5f, 0.01f);
    advance (50);
    EXPECT_FALSE (getColourFlash (&c, colour));

    startColourFlash (&c, juce::Colours::red, juce::Colours::blue, 0); // a 1 ms flash
    EXPECT_TRUE (getColourFlash (&c, colour));
    advance (1);
    EXPECT_FALSE (getColourFlash (&c, colour));
    purgeAnimationRegistries (&c);
}

TEST_F (AnimationRegistries, TextFlashReportsBothTextsAndProgress)
{
    juce::Component c;
    juce::String from, to;
    float progress = -1.0f;
    startTextFlash (&c, "OLD", "NEW", 200);
    advance (50);

    ASSERT_TRUE (getTextFlash (&c, from, to, progress));
    EXPECT_EQ (from, "OLD");
    EXPECT_EQ (to, "NEW");
    // 50 ms of 200 ms.
    EXPECT_FLOAT_EQ (progress, 0.25f);

    juce::Colour colour;
    EXPECT_TRUE (getColourFlash (&c, colour)); // any running flash answers the colour query

    advance (150);
    EXPECT_FALSE (getTextFlash (&c, from, to, progress));
    sweepTimedFlashes();
    EXPECT_FALSE (getColourFlash (&c, colour));
    purgeAnimationRegistries (&c);
}

TEST_F (AnimationRegistries, GlideTakesFifteenHundredthsOfASecond)
{
    struct Case { float current, target, dt, expected; };
    // A full sweep takes 0.15 s at constant speed, so 0.03 s moves 0.03 / 0.15 = 0.2, from 1 down
    // to 0.8. A step of 0.3 s must stop at the target and not overshoot.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.075f, 0.5f }, { 0.0f, 1.0f, 0.15f, 1.0f }, { 0.0f, 1.0f, 0.3f, 1.0f },
        { 1.0f, 0.0f, 0.03f, 0.8f },  { 0.4f, 0.4f, 0.1f, 0.4f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (glideToward (c.current, c.target, c.dt), c.expected, 1.0e-6f);
}

TEST_F (AnimationRegistries, ForcedHoverGlidesUpAndDisabledGlidesDown)
{
    juce::Component c;
    parent.addAndMakeVisible (c);
    registerHover (&c, false);
    EXPECT_EQ (getHoverAmount (&c, true), 0.0f);

    setHoverForced (&c, true);
    tickHoverAnimations (0.0f); // starts the registries' clock

    // Five ticks of 30 ms make 150 ms, one full glide.
    for (int i = 0; i < 5; ++i)
    {
        advance (30);
        tickHoverAnimations (0.03f);
    }

    // Passing false shows that the 1 comes from the entry: without one, the answer would be 0.
    EXPECT_NEAR (getHoverAmount (&c, false), 1.0f, 1.0e-5f);

    parent.setEnabled (false); // a disabled parent disables the child
    // 75 ms is half the glide time, so the amount falls from 1 to 0.5 although hover is still
    // forced.
    advance (75);
    tickHoverAnimations (0.075f);
    EXPECT_NEAR (getHoverAmount (&c, false), 0.5f, 1.0e-5f);
}

TEST_F (AnimationRegistries, UnregisteredComponentsAnswerTheGivenValue)
{
    juce::Component c;
    EXPECT_EQ (getHoverAmount (&c, true), 1.0f);
    EXPECT_EQ (getHoverAmount (&c, false), 0.0f);
    EXPECT_EQ (hoverInterpolatedColour (&c, true, juce::Colours::black, juce::Colours::white), juce::Colours::white);
    EXPECT_EQ (getFlashLevel (nullptr), 0.0f);
}

TEST_F (AnimationRegistries, SeveralEditorsTickingDoNotSpeedUpTheGlide)
{
    juce::Component c;
    parent.addAndMakeVisible (c);
    // Nothing calls registerHover here, so forcing alone has to create the entry.
    setHoverForced (&c, true);
    tickHoverAnimations (0.0f); // starts the registries' clock

    // Two editors each tick every 16 ms with their own dt; only the real time passes.
    for (int i = 0; i < 4; ++i)
    {
        advance (8);
        tickHoverAnimations (0.016f);
        advance (8);
        tickHoverAnimations (0.016f);
    }

    // Eight advances of 8 ms are 64 ms, about 0.43 of the glide. Adding up the dt arguments would
    // give 0.128 s and about 0.85.
    EXPECT_NEAR (getHoverAmount (&c, false), 0.064f / 0.15f, 1.0e-4f);
}

TEST_F (AnimationRegistries, PurgeRemovesATreeAndDeadEntries)
{
    juce::Component child, outsider;
    parent.addAndMakeVisible (child);
    // On the heap, so that it can be destroyed while its entries remain.
    auto dead = std::make_unique<juce::Component>();

    for (auto* c : { &parent, &child, &outsider, dead.get() })
    {
        registerHover (c, true);
        triggerFlash (c);
        startColourFlash (c, juce::Colours::black, juce::Colours::white, 1000);
    }

    // Destroyed before the purge, which therefore meets entries whose component is gone.
    dead.reset();
    purgeAnimationRegistries (&parent);

    juce::Colour colour;
    // Moves into the flash's rise, where a surviving entry would read 10 / 50 = 0.2. At 0 ms a
    // running flash reads 0 as well, and the check on the child would prove nothing.
    advance (10);
    EXPECT_EQ (getFlashLevel (&child), 0.0f);
    EXPECT_FALSE (getColourFlash (&child, colour));
    EXPECT_EQ (getHoverAmount (&child, true), 1.0f); // no entry any more
    // The outsider has no place under the parent, so its entries must survive; it is purged by
    // hand below.
    EXPECT_GT (getFlashLevel (&outsider), 0.0f);
    EXPECT_TRUE (getColourFlash (&outsider, colour));
    purgeAnimationRegistries (&outsider);
}

TEST_F (AnimationRegistries, ClockReadsTheCounter)
{
    EXPECT_EQ (readAnimationClock(), now);
    advance (5);
    EXPECT_EQ (readAnimationClock(), now);
}
