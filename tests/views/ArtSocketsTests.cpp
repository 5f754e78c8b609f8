// The artwork must sit under the controls: the generator records where it drew each socket, lamp and
// slot (ArtSockets.h), and these tests hold that record against the views' layout table.
#include "editor/EditorLayout.h"
#include "views/ArtSockets.h"
#include "views/ViewLayout.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <set>

namespace
{
using ViewLayout::Bounds;

// Maps an amp picture's control name to its place in the layout table, with the flag choosing
// between the two amps' tables. An unknown name gives an empty optional, which the centring test
// reports as a failure instead of comparing against a made-up place.
std::optional<Bounds> ampBounds (const juce::String& control, bool is7170)
{
    if (control == "statusLight")
        return is7170 ? ViewLayout::Amp::statusLight7170 : ViewLayout::Amp::statusLight777;
    if (control.startsWith ("knob"))
    {
        const auto index = control.substring (4).getIntValue();
        // Indices run from 0 to 8: "knob8" becomes 8 and is looked up, while "knob9" falls through
        // to the empty result and never reaches the knob functions.
        if (index >= 0 && index < 9)
            return is7170 ? ViewLayout::Amp::knob7170 (index) : ViewLayout::Amp::knob777 (index);
    }
    return {};
}

// Searches a layout table by name and returns the first match. The array length is a template
// parameter, so the pedal, rack and cabinet tables can share this function whatever their sizes.
template <std::size_t size>
std::optional<Bounds> tableBounds (const std::array<ViewLayout::Control, size>& table, const juce::String& control)
{
    for (const auto& entry : table)
        if (control == entry.name)
            return entry.bounds;
    return {};
}

/** The top bar's wells, in editor coordinates. */
std::optional<Bounds> topBarBounds (const juce::String& control)
{
    // The layout is computed at the editor's own nominal size, so the wells come out in the same
    // coordinates as the recorded socket centres. Another size could shift them and fail the
    // comparison.
    const auto layout = EditorLayout::compute (EditorLayout::editorWidth, EditorLayout::editorHeight);
    // These names are the keys used in the socket record, and the completeness test below lists
    // them again. A renamed or added well has to change in both lists.
    const std::pair<const char*, juce::Rectangle<int>> wells[] {
        { "inputMeter", layout.inputMeter }, { "outputMeter", layout.outputMeter }, { "inputKnob", layout.inputKnob },
        { "gateKnob", layout.gateKnob }, { "outputKnob", layout.outputKnob }, { "presetBar", layout.presetBar },
        { "tunerButton", layout.tunerButton }, { "monoStereoButton", layout.monoStereoButton },
        { "tab0", layout.tabs[0] }, { "tab1", layout.tabs[1] }, { "tab2", layout.tabs[2] }, { "tab3", layout.tabs[3] },
    };
    for (const auto& [name, r] : wells)
        if (control == name)
            return Bounds { r.getX(), r.getY(), r.getWidth(), r.getHeight() };
    return {};
}

/** Where a control sits in the view that uses the picture, or nothing when the control is unknown. */
std::optional<Bounds> expectedBounds (const juce::String& picture, const juce::String& control)
{
    namespace Cab = ViewLayout::Cab;
    if (picture == "GRA_Z0_BG.png")
        return topBarBounds (control);
    if (picture == "GRA_AMP_6505_BG.png" || picture == "GRA_AMP_KLEAN_BG.png")
        return ampBounds (control, picture == "GRA_AMP_6505_BG.png");
    // The pressed footswitch has its own constant outside the lookup in the controls table, so its
    // name is handled first; other pedal names go to the table.
    if (picture == "GRA_PEDALS_BG.png")
        return control == "boostTogglePressed" ? std::optional<Bounds> (ViewLayout::Pedals::boostTogglePressed)
                                               : tableBounds (ViewLayout::Pedals::controls, control);
    if (picture == "GRA_RACK_BG.png")
        return tableBounds (ViewLayout::Rack::controls, control);
    if (picture == "CAB_BG.png")
    {
        if (control.startsWith ("eqSlot"))
        {
            // The slot runs the thumb's travel; its centre is half-way, in view coordinates.
            const auto card = ViewLayout::find (Cab::controls, "eqCard");
            const auto slider = Cab::eqSlider (control.substring (6).getIntValue());
            // The slider's x and the thumb limits are relative to the card, so the card's origin
            // is added to reach view coordinates. The height is the distance between the two
            // limits, which makes the rectangle's centre the thumb's middle position.
            return Bounds { card.x + slider.x, card.y + Cab::eqThumbHighest, slider.width, Cab::eqThumbLowest - Cab::eqThumbHighest };
        }
        return tableBounds (Cab::controls, control);
    }
    return {};
}

// Goes from the record to the layout: a socket whose control is unknown, or whose centre is more
// than half a pixel off on either axis, fails. It can't notice a socket that was never recorded;
// the next test covers that direction.
TEST (ArtSockets, EveryDrawnSocketIsCentredUnderItsControl)
{
    for (const auto& socket : artSockets)
    {
        SCOPED_TRACE (juce::String (socket.picture) + " " + socket.control);
        const auto bounds = expectedBounds (socket.picture, socket.control);
        // Must be an ASSERT, because the lines below dereference the optional. It ends the test at
        // the first unknown name, so later sockets go unchecked until that one is resolved.
        ASSERT_TRUE (bounds.has_value()) << "the layout has no such control";
        EXPECT_NEAR (socket.centreX, bounds->centreX(), 0.5f);
        EXPECT_NEAR (socket.centreY, bounds->centreY(), 0.5f);
    }
}

TEST (ArtSockets, EveryControlWithArtworkUnderItHasItsSocket)
{
    // A set of picture and control pairs, so a count is either 0 or 1 and a socket recorded twice
    // would not show up here.
    std::set<std::pair<juce::String, juce::String>> drawn;
    for (const auto& socket : artSockets)
        drawn.insert ({ socket.picture, socket.control });

    std::vector<std::pair<juce::String, juce::String>> needed;
    for (auto picture : { "GRA_AMP_6505_BG.png", "GRA_AMP_KLEAN_BG.png" })
    {
        // Nine knobs and one status light for each of the two amps make 20 needed entries.
        for (int i = 0; i < 9; ++i)
            needed.push_back ({ picture, "knob" + juce::String (i) });
        needed.push_back ({ picture, "statusLight" });
    }
    // The booster's footswitch is drawn where its pressed picture goes, not at its larger hot spot's centre.
    for (const auto& control : ViewLayout::Pedals::controls)
        needed.push_back ({ "GRA_PEDALS_BG.png", juce::String (control.name) == "boostToggle" ? "boostTogglePressed" : control.name });
    for (const auto& control : ViewLayout::Rack::controls)
        needed.push_back ({ "GRA_RACK_BG.png", control.name });
    for (const auto& control : ViewLayout::Cab::controls)
        needed.push_back ({ "CAB_BG.png", control.name });
    // The number of slots follows the column table, so adding a column there also demands a new
    // "eqSlot" socket in the artwork.
    for (int column = 0; column < (int) ViewLayout::Cab::eqColumnFactors.size(); ++column)
        needed.push_back ({ "CAB_BG.png", "eqSlot" + juce::String (column) });

    for (auto control : { "inputMeter", "outputMeter", "inputKnob", "gateKnob", "outputKnob", "presetBar", "tunerButton",
                          "monoStereoButton", "tab0", "tab1", "tab2", "tab3" })
        needed.push_back ({ "GRA_Z0_BG.png", control });

    // EXPECT lets the loop carry on, so one run names each missing socket.
    for (const auto& [picture, control] : needed)
        EXPECT_EQ (drawn.count ({ picture, control }), 1u) << picture << " " << control;
}

TEST (ArtSockets, CabinetEqualiserColumnsAreTheCardsSixteenPixelGrid)
{
    // Written out as literals so that a change to the column factors shows up here. The spacing is
    // uneven: the gaps run 80, 80, 72, 72, 80, 80, 72, 72, 80, 80, adding up to the 768 pixels
    // between 96 and 864.
    const std::array<int, 11> centres { 96, 176, 256, 328, 400, 480, 560, 632, 704, 784, 864 };
    for (int column = 0; column < 11; ++column)
        EXPECT_EQ (ViewLayout::Cab::eqColumnCentre (column), centres[(std::size_t) column]);
}

//==============================================================================
juce::Image builtInImage (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    // An unknown resource name yields null data and so an invalid image, which the caller has to
    // check with isValid().
    return data == nullptr ? juce::Image() : juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// Fractions are scaled by size minus one, so 1.0 lands on the last pixel instead of one past it.
// In an image 100 pixels wide, 0.98 gives 97.02 and reads column 97.
float alphaAt (const juce::Image& image, float fx, float fy)
{
    return image.getPixelAt ((int) (fx * (float) (image.getWidth() - 1)), (int) (fy * (float) (image.getHeight() - 1))).getFloatAlpha();
}

/** Mean colour of the opaque pixels in a small box around a point given as fractions of the size. */
juce::Colour colourNear (const juce::Image& image, float fx, float fy)
{
    const auto cx = (int) (fx * (float) image.getWidth()), cy = (int) (fy * (float) image.getHeight());
    // The box scales with the picture but reaches at least one pixel each way: a width of 96 gives
    // a radius of 4 and a box of 9 by 9.
    const auto r = juce::jmax (1, image.getWidth() / 24);
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    int count = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if (const auto c = image.getPixelAt (x, y); c.getFloatAlpha() > 0.9f)
                red += c.getFloatRed(), green += c.getFloatGreen(), blue += c.getFloatBlue(), ++count;
    // With no opaque pixel in the box there is nothing to average, so the default transparent
    // black is returned and a division by zero avoided.
    return count > 0 ? juce::Colour::fromFloatRGBA (red / (float) count, green / (float) count, blue / (float) count, 1.0f)
                     : juce::Colour();
}

// Sum of the three channel differences, from 0 for equal colours to 3 for black against white.
// Alpha is left out.
float difference (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getFloatRed() - b.getFloatRed()) + std::abs (a.getFloatGreen() - b.getFloatGreen())
         + std::abs (a.getFloatBlue() - b.getFloatBlue());
}

class KnobCap : public ::testing::TestWithParam<const char*> {};

// The views rotate the caps about their centre, so a cap must be round on transparency with its
// pointer standing at 12 o'clock.
TEST_P (KnobCap, IsRoundOnTransparencyWithItsPointerAtTwelve)
{
    const auto image = builtInImage (GetParam());
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), image.getHeight());
    EXPECT_TRUE (image.hasAlphaChannel());

    // Transparent corners combined with the opaque points below tell a round cap from a filled
    // square.
    for (auto [fx, fy] : { std::pair { 0.02f, 0.02f }, { 0.98f, 0.02f }, { 0.02f, 0.98f }, { 0.98f, 0.98f } })
        EXPECT_LT (alphaAt (image, fx, fy), 0.05f) << "corner " << fx << ", " << fy;
    EXPECT_GT (alphaAt (image, 0.5f, 0.5f), 0.99f);
    for (auto [fx, fy] : { std::pair { 0.5f, 0.2f }, { 0.5f, 0.8f }, { 0.2f, 0.5f }, { 0.8f, 0.5f } })
        EXPECT_GT (alphaAt (image, fx, fy), 0.99f) << fx << ", " << fy;

    // The pointer is the one feature that breaks the symmetry: 12 o'clock differs from 3, 6 and 9.
    const auto top = colourNear (image, 0.5f, 0.2f);
    // Each of the other three positions is compared with the top, so a pointer standing at 3
    // o'clock would leave the top matching 6 and 9 and fail.
    for (auto [fx, fy] : { std::pair { 0.8f, 0.5f }, { 0.5f, 0.8f }, { 0.2f, 0.5f } })
        EXPECT_GT (difference (top, colourNear (image, fx, fy)), 0.25f) << fx << ", " << fy;
}

// These are BinaryData resource names, ending in "_png", unlike the file names with ".png" that
// the socket record uses.
INSTANTIATE_TEST_SUITE_P (AllKnobs, KnobCap, ::testing::Values (
    "GRA_AMP_6505_KNOB_png", "GRA_AMP_KLEAN_KNOB_png", "GRA_PEDALS_CMP_KNOB_png", "GRA_PEDALS_OD_KNOB_png",
    "GRA_PEDALS_S_KNOB_png", "GRA_RACK_DLY_KNOB_png", "GRA_RACK_REV_KNOB_png", "GRA_RACK_CHO_KNOB_png"));
} // namespace
