#pragma once

#include "OrvDialogButton.h"
#include "OrvGraModalContent.h"

/*  The one-button message dialog, 480 x 180: maker label and title in the header, the message
    centred below, the button at the bottom. Its button, Escape and Return post one close:
    requestClose, then onClose.
*/
class OrvGraOkDialogContent : public OrvGraModalContent
{
public:
    OrvGraOkDialogContent (juce::String title, juce::String message, std::function<void()> requestClose,
                           std::function<void()> onClose, juce::String buttonText);

    void resized() override;
    bool acceptsReturnKey() override { return true; }
    void onReturnKey() override;
    void onEscapeKey() override;

    juce::Label& getBrandLabel() noexcept { return brandLabel; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getMessageLabel() noexcept { return messageLabel; }
    OrvDialogButton& getOkButton() noexcept { return okButton; }

private:
    juce::String title, message;
    juce::Label brandLabel, titleLabel, messageLabel;
    OrvDialogButton okButton;
    std::function<void()> requestClose, onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvGraOkDialogContent)
};

/** Width in whole pixels of one line of text in the font, whitespace glyphs left out. */
int measureTextWidth (const juce::Font& font, const juce::String& text);
