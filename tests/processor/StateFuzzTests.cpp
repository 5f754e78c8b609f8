/*
 * Restores damaged and hostile saved states into one processor and checks after each restore that
 * nothing was thrown and that every parameter still lies in its range. The fixture keeps two
 * genuine states as seeds; the tests cut, overwrite or edit copies of them, or build their bytes
 * from nothing. Within a test the same processor takes blob after blob, so each restore also
 * starts from whatever the one before left behind.
 */
#include "processor/StateTestSupport.h"
#include "processor/TemporaryHome.h"
#include "processor/UserIRState.h"

#include <cstring>
#include <random>

namespace
{
using namespace statetest;

class StateFuzz : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A few real states to start from: defaults, random values with user files and a
        // modified preset.
        seeds.push_back (saveState (processor));

        // A separate processor is scrambled, so the one under test still has its defaults when a
        // test begins.
        GravlokAudioProcessor source;
        std::uniform_real_distribution<float> proportion (0.0f, 1.0f);

        for (auto* parameter : source.getParameters())
            parameter->setValueNotifyingHost (proportion (random));

        source.selectUserIRForCab (2, 1);
        auto xml = xmlOf (saveState (source));
        // Cabinet 1 stores index 2 and so the path "C:\\b.wav"; cabinet 2 is on with index 0,
        // which the writer turns into 1, the first file.
        writeUserIRStateElement (*xml, "orvGRAVLOKUserIRState", { "/no/such/a.wav", "C:\\b.wav", "rel.wav" }, true, 2, true, 0);
        seeds.push_back (blobOf (*xml));
    }

    void applyAndCheck (const juce::MemoryBlock& data)
    {
        EXPECT_NO_THROW (processor.setStateInformation (data.getData(), (int) data.getSize()));

        for (auto* base : processor.getParameters())
        {
            auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*base);
            const auto& range = parameter.getNormalisableRange();
            const auto proportion = parameter.getValue();
            const auto raw = processor.parameters.getRawParameterValue (parameter.getParameterID())->load();

            // Both comparisons are false for NaN, so a NaN fails here too. A failed ASSERT leaves
            // only this method; the caller's loop goes on with the next blob.
            ASSERT_TRUE (proportion >= 0.0f && proportion <= 1.0f) << parameter.getParameterID() << " " << proportion;
            ASSERT_TRUE (raw >= range.start && raw <= range.end) << parameter.getParameterID() << " " << raw;
        }
    }

    // The distribution includes both ends, hence the size less one; the seeds must not be empty.
    const juce::MemoryBlock& anySeed() { return seeds[(size_t) std::uniform_int_distribution<int> (0, (int) seeds.size() - 1) (random)]; }
    int anyInt (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }

    // Declared before the processor, so the temporary home exists before it is built and outlives
    // it.
    testsupport::ScopedTemporaryHome home;
    GravlokAudioProcessor processor;
    // The fixed seed and a new fixture for each test make the sequence repeatable, whichever tests
    // run before.
    std::mt19937 random { 20240611 };
    std::vector<juce::MemoryBlock> seeds;
};

TEST_F (StateFuzz, RandomAndTruncatedBlobs)
{
    Access::timerTick (processor);

    for (int i = 0; i < 600; ++i)
    {
        juce::MemoryBlock data;

        if (i % 2 == 0)
        {
            data.setSize ((size_t) anyInt (0, 64));

            for (size_t b = 0; b < data.getSize(); ++b)
                data[b] = (char) anyInt (0, 255);

            // Eight bytes hold the magic and the length, so these blobs get past the first check
            // with a random length field.
            if (i % 4 == 0 && data.getSize() >= 8)
                std::memcpy (data.getData(), "VC2!", 4);
        }
        else
        {
            const auto& seed = anySeed();
            // Any prefix may come up, from no bytes at all to the whole seed.
            data = juce::MemoryBlock (seed.getData(), (size_t) anyInt (0, (int) seed.getSize()));
        }

        applyAndCheck (data);
    }
}

TEST_F (StateFuzz, BlobsWithFlippedBytes)
{
    for (int i = 0; i < 1000; ++i)
    {
        auto data = anySeed();

        for (int flips = anyInt (1, 8); --flips >= 0;)
            data[(size_t) anyInt (0, (int) data.getSize() - 1)] = (char) anyInt (0, 255);

        // Every tenth blob also gets a random length at offset 4, right behind the magic. This
        // comes after the flips so that they can't overwrite it.
        if (i % 10 == 0)
        {
            const auto length = (juce::uint32) random();
            std::memcpy (static_cast<char*> (data.getData()) + 4, &length, sizeof (length));
        }

        applyAndCheck (data);
    }
}

TEST_F (StateFuzz, WellFormedStatesWithHostileContent)
{
    const juce::String texts[] { "", " ", "abc", "nan", "-nan", "inf", "-inf", "1e40", "-1e40", "1e-45", "0x10",
                                 "99999999999999999999", "-", "+", ".", "5,5", juce::CharPointer_UTF8 ("\xc3\xa9"), "1 2",
                                 "true", "<x>" };
    const juce::String ids[] { "eq1k", "cab1Index", "cab2Index", "delayRackDivision", "monoStereoMode", "inputGain",
                               "noSuchParameter", "", "reverbRackDecay", "chorusRackRate" };

    for (int i = 0; i < 600; ++i)
    {
        auto xml = xmlOf (anySeed());
        ASSERT_NE (xml, nullptr);

        for (int edits = anyInt (1, 12); --edits >= 0;)
        {
            // Counted anew for each edit, since removing and duplicating change it.
            const auto count = xml->getNumChildElements();

            // Removals can empty the root, and anyInt (0, -1) would be an invalid range.
            if (count == 0)
                break;

            auto* child = xml->getChildElement (anyInt (0, count - 1));

            switch (anyInt (0, 6))
            {
                case 0:  child->setAttribute ("value", texts[anyInt (0, (int) std::size (texts) - 1)]); break;
                case 1:  child->setAttribute ("id", ids[anyInt (0, (int) std::size (ids) - 1)]); break;
                case 2:  child->removeAttribute ("value"); break;
                // This deletes the child, so nothing may use the pointer after the switch.
                case 3:  xml->removeChildElement (child, true); break;
                // The copy makes a second entry with the same id; the root takes ownership of it.
                case 4:  xml->addChildElement (new juce::XmlElement (*child)); break;
                case 5:  child->setAttribute (juce::Identifier ("cab" + juce::String (anyInt (1, 2)) + "UserIndex"),
                                              texts[anyInt (0, (int) std::size (texts) - 1)]); break;
                default: child->setAttribute ("currentPresetPath", texts[anyInt (0, (int) std::size (texts) - 1)]); break;
            }
        }

        applyAndCheck (blobOf (*xml));
    }
}
/** The host form ("VC2!", length, text) of text that is no document of ours. */
juce::MemoryBlock blobOfText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    // Written low byte first, this number gives the bytes "VC2!".
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return out.getMemoryBlock();
}

/** Nesting the framework's parser recurses into once an unquoted value has ended its attribute:
    a scan that took the stray quote as opening a value saw none of it, and a host crashed at
    restore. The state is refused as any unreadable one is, and the plug-in plays on. */
TEST_F (StateFuzz, NestingBehindAnUnquotedValueIsRefusedAsAnyUnreadableState)
{
    // Four bytes have no room for a length, so this processor shows what a refused state leaves
    // behind, without the test having to spell it out.
    GravlokAudioProcessor unreadable;
    unreadable.setStateInformation ("VC2!", 4);

    // Random values go in first; a refusal that merely left them in place would fail the
    // comparison below.
    processor.setStateInformation (seeds[1].getData(), (int) seeds[1].getSize());
    applyAndCheck (blobOfText ("<GRAVLOK><X y=z\"" + juce::String::repeatedString ("<B>", 1000000) + "\"/></GRAVLOK>"));

    for (auto* parameter : processor.getParameters())
        EXPECT_EQ (parameter->getValue(), unreadable.getParameters()[parameter->getParameterIndex()]->getValue())
            << parameter->getName (100);
}
} // namespace
