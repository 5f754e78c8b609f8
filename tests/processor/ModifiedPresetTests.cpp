/*
 * Checks when the processor counts as changed from its clean preset. A parameter's place in the
 * flat list picks one bit of a two-word mask, set while the value differs from a stored clean
 * snapshot; a separate flag covers the user impulse responses, and either one makes the preset
 * modified. The fixture marks a preset clean first, so a test starts from an empty mask, moves
 * something, and reads the mask, the modified state and the pending message flag.
 */
#include "processor/StateTestSupport.h"
#include "processor/TemporaryHome.h"

namespace
{
using namespace statetest;
using Mask = std::array<juce::uint64, 2>;

Mask bitOf (int index)
{
    // Index 92 gives word 1, bit 28. The 1 is widened before the shift because index % 64 reaches
    // 63, beyond a 32-bit int. The index must lie in 0 to 127.
    Mask mask {};
    mask[(size_t) (index / 64)] = (juce::uint64) 1 << (index % 64);
    return mask;
}

class ModifiedPreset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.markPresetClean ("Factory/Default");
        // Cleared after marking, so a test sees only the messages its own changes ask for.
        Access::clearChangePending (processor);
    }

    // Declared before the processor, so it is in place while the processor is constructed and
    // outlives it.
    testsupport::ScopedTemporaryHome home;
    GravlokAudioProcessor processor;
};

//==============================================================================
struct BitCase
{
    const char* id;
    int word, bit;
};

class ModifiedPresetBits : public ModifiedPreset, public ::testing::WithParamInterface<BitCase> {};

TEST_P (ModifiedPresetBits, EachParameterOwnsTheBitOfItsPlaceInTheLayout)
{
    const auto& c = GetParam();
    auto& target = parameter (processor, c.id);
    // Jumping to the farther end moves the value by at least half its travel, so snapping or the
    // tolerance cannot hide the change.
    target.setValueNotifyingHost (target.getValue() > 0.5f ? 0.0f : 1.0f);

    Mask expected {};
    expected[(size_t) c.word] = (juce::uint64) 1 << c.bit;
    // Comparing the whole mask also shows that no other parameter's bit was set.
    EXPECT_EQ (Access::mask (processor), expected);
    EXPECT_TRUE (processor.isPresetModified());
}

// The cases cover the first bit, both sides of the word boundary (places 63 and 64) and the last
// parameter, place 101. The ids become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P (Layout, ModifiedPresetBits, ::testing::Values (
    BitCase { "inputGain", 0, 0 },
    BitCase { "overdrivePedalVolume", 0, 63 },
    BitCase { "overdrivePedalBite", 1, 0 },
    BitCase { "eq1k", 1, 28 },
    BitCase { "monoStereoMode", 1, 37 }),
    [] (const auto& info) { return std::string (info.param.id); });

TEST_F (ModifiedPreset, TheSnapshotFollowsTheFlatParameterList)
{
    ASSERT_EQ (Access::snapshotCount (processor), processor.getParameters().size());

    for (int i = 0; i < processor.getParameters().size(); ++i)
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*processor.getParameters()[i]);
        EXPECT_EQ (Access::indexOfSnapshotId (processor, ranged.getParameterID()), i);
    }

    EXPECT_EQ (Access::indexOfSnapshotId (processor, "noSuchParameter"), -1);
}

TEST_F (ModifiedPreset, MovingAwayAndBackClearsTheBitAndEachTransitionAsksForAMessage)
{
    setPlain (processor, "eq1k", 4.0f);
    EXPECT_TRUE (processor.isPresetModified());
    EXPECT_TRUE (Access::changePending (processor));
    Access::clearChangePending (processor);

    setPlain (processor, "eq1k", 5.0f);
    EXPECT_FALSE (Access::changePending (processor)) << "still modified: no new message";

    // Back on the clean value: the bit clears, and this second transition asks for a message as
    // well.
    setPlain (processor, "eq1k", 0.0f);
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (Access::mask (processor), Mask {});
    EXPECT_TRUE (Access::changePending (processor));
}

TEST_F (ModifiedPreset, ChangesBelowOneMillionthDoNotCount)
{
    // A continuous knob, so the change is not snapped away.
    auto& knob = parameter (processor, "kleanVol1");
    const auto clean = knob.getValue();

    // Both offsets are normalised and start from the clean value, so they do not add up: 5.0e-7
    // lies under the tolerance, 3.0e-6 over it.
    knob.setValueNotifyingHost (clean + 5.0e-7f);
    EXPECT_EQ (Access::mask (processor), Mask {});

    knob.setValueNotifyingHost (clean + 3.0e-6f);
    EXPECT_EQ (Access::mask (processor), bitOf (Access::indexOfSnapshotId (processor, "kleanVol1")));
}

TEST_F (ModifiedPreset, ChangesWhileTrackingIsSuppressedLeaveTheMaskAlone)
{
    Access::setSuppressTracking (processor, true);
    setPlain (processor, "eq1k", 4.0f);
    Access::setSuppressTracking (processor, false);

    // Lifting the suppression does not compare afresh: eq1k is left at 4 against a clean 0, yet no
    // bit is set.
    EXPECT_EQ (Access::mask (processor), Mask {});
    EXPECT_FALSE (processor.isPresetModified());
}

TEST_F (ModifiedPreset, MarkingCleanTakesTheKeyAndClearsEverything)
{
    setPlain (processor, "eq1k", 4.0f);
    // A blank key keeps the old path but still takes the present values as clean; a key with text
    // is trimmed.
    processor.markPresetClean ("   ");

    EXPECT_EQ (processor.getCurrentPresetPath(), juce::String ("Factory/Default"));
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (Access::mask (processor), Mask {});

    processor.markPresetClean ("  User/Mine ");
    EXPECT_EQ (processor.getCurrentPresetPath(), juce::String ("User/Mine"));

    setPlain (processor, "eq1k", 0.0f);
    EXPECT_TRUE (processor.isPresetModified()) << "4 is the clean value now";
}

TEST_F (ModifiedPreset, TheUserImpulseResponseChoiceCounts)
{
    processor.selectUserIRForCab (1, 1);
    EXPECT_TRUE (Access::userIRModified (processor));
    EXPECT_TRUE (processor.isPresetModified());
    // The impulse response choice has its own flag and takes no bit of the mask.
    EXPECT_EQ (Access::mask (processor), Mask {});

    processor.clearUserIRForCab (1);
    EXPECT_FALSE (Access::userIRModified (processor));
    EXPECT_FALSE (processor.isPresetModified());
}

TEST_F (ModifiedPreset, AdoptingASnapshotTakesItsValuesAndThePresentOnesItLacks)
{
    setPlain (processor, "cabBlend", 0.4f);
    setPlain (processor, "eq1k", 2.0f);

    ASSERT_TRUE (Access::adoptCleanSnapshot (processor, "<GravlokParameters><PARAM id=\"eq1k\" value=\"3\"/>"
                                                       "<PARAM id=\"eq2k\" value=\"\"/></GravlokParameters>"));
    // eq1k stands at 2 against an adopted 3, yet the preset reads as clean: adopting empties the
    // mask without comparing.
    EXPECT_FALSE (processor.isPresetModified());

    // cabBlend is missing from the snapshot and eq2k is empty there, so their values at adoption,
    // 0.4 and 0, became the clean ones.
    setPlain (processor, "cabBlend", 0.4f);
    setPlain (processor, "eq2k", 0.0f);
    EXPECT_EQ (Access::mask (processor), Mask {}) << "unmentioned and empty entries are clean as they were";

    setPlain (processor, "eq1k", 3.0f);
    EXPECT_FALSE (processor.isPresetModified());
    setPlain (processor, "eq1k", 2.0f);
    EXPECT_TRUE (processor.isPresetModified());
}

TEST_F (ModifiedPreset, AdoptingSomethingElseChangesNothing)
{
    setPlain (processor, "eq1k", 2.0f);
    const auto before = Access::mask (processor);

    // A wrong root tag is refused even with a valid entry inside, and the mask keeps its earlier
    // bit.
    EXPECT_FALSE (Access::adoptCleanSnapshot (processor, "<Foo><PARAM id=\"eq1k\" value=\"2\"/></Foo>"));
    EXPECT_FALSE (Access::adoptCleanSnapshot (processor, "not xml"));
    EXPECT_EQ (Access::mask (processor), before);
    EXPECT_TRUE (processor.isPresetModified());
}

TEST_F (ModifiedPreset, TheCleanDocumentIsTheCurrentStateWithItsUserIRs)
{
    setPlain (processor, "eq1k", 2.0f);
    processor.markPresetClean ("User/Mine");
    const auto root = juce::parseXML (Access::presetDocument (processor));

    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildByAttribute ("id", "eq1k")->getDoubleAttribute ("value"), 2.0);
    EXPECT_TRUE (root->getChildElement (root->getNumChildElements() - 1)->hasTagName ("orvGRAVLOKUserIRState"));
}
} // namespace
