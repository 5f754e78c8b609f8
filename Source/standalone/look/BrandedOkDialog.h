#pragma once

#include "standalone/look/StartupButtonLookAndFeel.h"

#include <functional>

namespace orvStandaloneStartup
{
/** The standalone window's message box: a dark rounded panel with a title, a message and an OK
    button over the dimmed content. The panel grows to hold the whole message, wrapped; where the
    dialog has no room for it, the panel widens and then the message's font shrinks. OK, Return and Escape call onClose; the dialog never removes
    itself, so its owner deletes it later, outside its handlers. */
class BrandedOkDialog : public juce::Component
{
public:
    BrandedOkDialog (juce::String title, juce::String message, std::function<void()> onClose);
    ~BrandedOkDialog() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** Where everything goes in a dialog of the given size: the panel, centred, the title above
        the message, the OK button at the panel's foot. */
    struct Layout
    {
        juce::Rectangle<int> panel, title, message, okButton;
        juce::StringArray titleLines, messageLines;
        float messageFontHeight = 0.0f;
    };

    static Layout layoutFor (int width, int height, const juce::String& title, const juce::String& message);

    const Layout& getLayout() const noexcept { return layout; }

    static juce::Font makeTitleFont();
    static juce::Font makeMessageFont (float height);

    /** The text in lines of at most width: a paragraph breaks after its spaces, one that is a path
        (it starts with '/') after its slashes, and a piece wider than a line where the line ends. */
    static juce::StringArray wrapLines (const juce::Font& font, const juce::String& text, int width);

    juce::TextButton& getOkButton() noexcept { return okButton; }

private:
    void close();

    juce::String title, message;
    Layout layout;
    std::function<void()> onClose;
    StartupButtonLookAndFeel buttonLookAndFeel;
    juce::TextButton okButton { "OK" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrandedOkDialog)
};
} // namespace orvStandaloneStartup
