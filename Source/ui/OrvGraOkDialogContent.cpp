/*
 * Builds the one-button message dialog, lays it out and gives its ways of closing a single route.
 * The Return and Escape handlers trigger the same button a click does, and its onClick hands both
 * callbacks to postCloseOnce, so extra presses have no effect. The constructor sets texts and
 * fonts before the size, because setting the size runs resized(), which measures the maker label
 * to place the title right after it.
 */
#include "OrvGraOkDialogContent.h"

#include "SharedFonts.h"

#include <cmath>

namespace
{
const juce::Colour titleTextColour { 0xfff2f0e9 };

juce::String buttonLabel (const juce::String& text)
{
    return text.isEmpty() ? juce::String ("OK") : text;
}
} // namespace

int measureTextWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    // The huge line width keeps the text from being curtailed. Rounding up gives a partly used
    // pixel its full room: 61.2 becomes 62.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    return (int) std::ceil (glyphs.getBoundingBox (0, -1, false).getWidth());
}

OrvGraOkDialogContent::OrvGraOkDialogContent (juce::String t, juce::String m, std::function<void()> close,
                                              std::function<void()> closed, juce::String buttonText)
    : title (std::move (t)), message (std::move (m)),
      okButton (buttonLabel (buttonText), makeMontserratMediumFont (16.0f)),
      requestClose (std::move (close)), onClose (std::move (closed))
{
    const auto buttonFont = makeMontserratMediumFont (16.0f);

    addAndMakeVisible (brandLabel);
    brandLabel.setText ("orvane  |", juce::dontSendNotification);
    brandLabel.setJustificationType (juce::Justification::centredLeft);
    brandLabel.setColour (juce::Label::textColourId, titleTextColour);
    brandLabel.setFont (makeMontserratBoldFont (16.0f));

    addAndMakeVisible (titleLabel);
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setColour (juce::Label::textColourId, titleTextColour);
    titleLabel.setFont (buttonFont);

    addAndMakeVisible (messageLabel);
    messageLabel.setText (message, juce::dontSendNotification);
    messageLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    messageLabel.setFont (buttonFont);

    addAndMakeVisible (okButton);
    okButton.setButtonText (okButton.getButtonText().toUpperCase());
    // A click on the button does not move keyboard focus to it.
    okButton.setWantsKeyboardFocus (false);
    okButton.onClick = [this, close = requestClose, closed = onClose] { postCloseOnce (close, closed); };

    setSize (480, 180);
}

void OrvGraOkDialogContent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At 480 x 180 the header is 40 high with a 456 x 28 text box, the message is 452 x 68 at (14,
    // 46) and the button starts at (176, 126). The clamps keep label sizes from going negative
    // when the dialog is smaller.
    const auto headerHeight = juce::jmin (h, 40);
    const auto boxWidth = juce::jmax (0, w - 24), boxHeight = juce::jmax (0, headerHeight - 12);
    const auto brandWidth = juce::jmin (measureTextWidth (brandLabel.getFont(), brandLabel.getText()), boxWidth);

    brandLabel.setBounds (12, 6, brandWidth, boxHeight);
    titleLabel.setBounds (12 + brandWidth, 6, boxWidth - brandWidth, boxHeight);

    const auto messageBand = juce::jmin (h - headerHeight, 80);
    messageLabel.setBounds (14, headerHeight + 6, juce::jmax (0, w - 28), juce::jmax (0, messageBand - 12));
    okButton.setBounds ((w - 128) / 2, h - 54, 128, 32);
}

void OrvGraOkDialogContent::onReturnKey()
{
    // The click is posted, so onClick runs after this handler has returned.
    okButton.triggerClick();
}

void OrvGraOkDialogContent::onEscapeKey()
{
    okButton.triggerClick();
}
