#pragma once

#include "standalone/look/StartupButtonLookAndFeel.h"

#include <functional>

namespace orvStandaloneStartup
{
/** The standalone window's message box: a dark rounded panel with a title, a message and an OK
    button over the dimmed content. OK, Return and Escape call onClose; the dialog never removes
    itself, so its owner deletes it later, outside its handlers. */
class BrandedOkDialog : public juce::Component
{
public:
    BrandedOkDialog (juce::String title, juce::String message, std::function<void()> onClose);
    ~BrandedOkDialog() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** The panel inside a dialog of the given size. */
    static juce::Rectangle<int> panelBounds (int width, int height);

    juce::TextButton& getOkButton() noexcept { return okButton; }

private:
    void close();

    juce::String title, message;
    std::function<void()> onClose;
    StartupButtonLookAndFeel buttonLookAndFeel;
    juce::TextButton okButton { "OK" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrandedOkDialog)
};
} // namespace orvStandaloneStartup
