#include "standalone/shell/StyledAudioDeviceSelector.h"

#include <gtest/gtest.h>

namespace
{
using Grid = juce::gravlok_standalone::StyledAudioDeviceSelector::ChannelGridContent;

// A JACK client lists its MIDI ports among its channels: they get no button, and the others keep
// their channel's index for clicks and toggle states.
TEST (ChannelGrid, HiddenChannelsGetNoButtonAndTheOthersKeepTheirIndex)
{
    Grid grid (nullptr, true);
    int clicked = -1;
    grid.onChannelToggled = [&] (int channel, bool) { clicked = channel; };
    juce::BigInteger midi;
    midi.setBit (0);
    midi.setBit (2);

    grid.setChannelNames ({ "midi_capture_1", "capture_1", "midi_capture_2", "capture_2" }, midi);

    ASSERT_EQ (grid.getNumButtons(), 2);
    EXPECT_EQ (grid.getButton (0)->getButtonText(), "capture_1");
    EXPECT_EQ (grid.getButton (1)->getButtonText(), "capture_2");
    EXPECT_EQ (grid.getButton (1)->getBounds(), juce::Rectangle<int> (201, 0, 144, 24));
    EXPECT_EQ (grid.getHeight(), 24);

    juce::BigInteger active;
    active.setBit (3);
    grid.setActiveChannels (active);
    EXPECT_FALSE (grid.getButton (0)->getToggleState());
    EXPECT_TRUE (grid.getButton (1)->getToggleState());

    grid.getButton (0)->onClick();
    EXPECT_EQ (clicked, 1);

    grid.setChannelNames ({ "a", "b", "c" });   // nothing hidden: one button per channel again
    ASSERT_EQ (grid.getNumButtons(), 3);
    EXPECT_EQ ((int) grid.getButton (2)->getProperties()["channelIndex"], 2);
}
} // namespace
