#include "standalone/look/BrandedOkDialog.h"
#include "ui/UiTestSupport.h"

namespace
{
using orvStandaloneStartup::BrandedOkDialog;

struct GeometryCase { int width, height; juce::Rectangle<int> panel; juce::Point<int> okButton; };

class BrandedOkDialogGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P (BrandedOkDialogGeometry, PanelIsClampedAndCentredWithOkAtItsFoot)
{
    const auto& c = GetParam();
    BrandedOkDialog dialog ("Title", "Message", {});
    dialog.setBounds (0, 0, c.width, c.height);

    EXPECT_EQ (BrandedOkDialog::panelBounds (c.width, c.height), c.panel);
    EXPECT_EQ (dialog.getOkButton().getBounds(), juce::Rectangle<int> (c.okButton.x, c.okButton.y, 128, 32));
}

INSTANTIATE_TEST_SUITE_P (Sizes, BrandedOkDialogGeometry, ::testing::Values (
    GeometryCase { 300, 200, { 20, 22, 260, 156 }, { 86, 130 } },
    GeometryCase { 992, 769, { 256, 289, 480, 190 }, { 432, 431 } },
    GeometryCase { 100, 100, { -80, -28, 260, 156 }, { -14, 80 } },
    GeometryCase { 500, 240, { 32, 32, 436, 176 }, { 186, 160 } }));

TEST (BrandedOkDialog, ReturnAndEscapeCloseOnlyWithoutModifiers)
{
    int closes = 0;
    BrandedOkDialog dialog ("Recording error", "Message", [&closes] { ++closes; });

    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (closes, 0);

    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    dialog.getOkButton().onClick();
    EXPECT_EQ (closes, 3);

    BrandedOkDialog silent ("T", "M", {});
    EXPECT_TRUE (silent.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));   // consumed, nothing happens
}

TEST (BrandedOkDialog, PaintsADimmedBackdropAndADarkPanel)
{
    BrandedOkDialog dialog ("Recording error", "Recording stopped because the active audio device became unavailable.", {});
    dialog.setBounds (0, 0, 992, 769);
    juce::Image image (juce::Image::ARGB, 992, 769, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        dialog.paintEntireComponent (g, true);
    }

    uitest::writePng (image, "standalone-message-dialog.png");

    const auto dimmed = image.getPixelAt (20, 20);
    EXPECT_NEAR (dimmed.getRed(), 255 - 0x94 * 255 / 255, 2) << "white under #94000000";

    const auto panelTop = image.getPixelAt (300, 291), panelBottom = image.getPixelAt (300, 470);
    EXPECT_LT (panelTop.getBrightness(), 0.2f);
    EXPECT_LT (panelBottom.getBrightness(), panelTop.getBrightness()) << "the gradient darkens downwards";

    auto brightPixelsIn = [&image] (juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;

        return count;
    };

    EXPECT_GT (brightPixelsIn ({ 288, 313, 416, 34 }), 50) << "the title";
    EXPECT_GT (brightPixelsIn ({ 288, 347, 416, 60 }), 50) << "the message";
}
} // namespace
