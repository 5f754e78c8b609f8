#include "standalone/look/BrandedOkDialog.h"

#include "standalone/look/HoverAnimators.h"
#include "ui/SharedFonts.h"

namespace orvStandaloneStartup
{
BrandedOkDialog::BrandedOkDialog (juce::String titleToShow, juce::String messageToShow, std::function<void()> closeAction)
    : title (std::move (titleToShow)), message (std::move (messageToShow)), onClose (std::move (closeAction))
{
    setOpaque (false);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (okButton);
    okButton.setLookAndFeel (&buttonLookAndFeel);
    installStartupHoverAnimator (okButton);
    okButton.onClick = [this] { close(); };
}

BrandedOkDialog::~BrandedOkDialog()
{
    okButton.setLookAndFeel (nullptr);
}

juce::Rectangle<int> BrandedOkDialog::panelBounds (int width, int height)
{
    const auto w = juce::jlimit (260, 480, width - 64);
    const auto h = juce::jlimit (156, 190, height - 64);
    return { (width - w) / 2, (height - h) / 2, w, h };
}

void BrandedOkDialog::resized()
{
    const auto panel = panelBounds (getWidth(), getHeight());
    okButton.setBounds (panel.getX() + panel.getWidth() / 2 - 64, panel.getBottom() - 48, 128, 32);
}

void BrandedOkDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x94000000));

    const auto panel = panelBounds (getWidth(), getHeight());
    const auto p = panel.toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff202020), p.getX(), p.getY(),
                                             juce::Colour (0xff050505), p.getX(), p.getBottom(), false));
    g.fillRoundedRectangle (p, 12.0f);
    g.setColour (juce::Colour (0x21ffffff));
    g.drawRoundedRectangle (p.getX() + 0.5f, p.getY() + 0.5f, juce::jmax (0.0f, p.getWidth() - 1.0f),
                            juce::jmax (0.0f, p.getHeight() - 1.0f), 12.0f, 1.0f);

    auto text = panel.withTrimmedLeft (32).withTrimmedRight (32).withTrimmedTop (24).withTrimmedBottom (24);
    text.removeFromBottom (juce::jmin (58, text.getHeight()));
    const auto titleArea = text.removeFromTop (juce::jmin (34, text.getHeight()));

    g.setColour (juce::Colours::white);
    g.setFont (makeMontserratBoldFont (17.0f));
    g.drawFittedText (title, titleArea, juce::Justification::centred, 2);

    g.setColour (juce::Colour (0xebffffff));
    g.setFont (makeMontserratMediumFont (15.0f));
    g.drawFittedText (message, text, juce::Justification::centred, 4);
}

bool BrandedOkDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());

    if (plain && (key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::escapeKey))
    {
        close();
        return true;
    }

    return false;
}

void BrandedOkDialog::close()
{
    if (onClose)
        onClose();
}
} // namespace orvStandaloneStartup
