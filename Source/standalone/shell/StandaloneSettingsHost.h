#pragma once

#include "standalone/shell/StandaloneSettingsComponent.h"

namespace juce::gravlok_standalone
{
/** The dimmed full-size overlay that owns the settings card, centres it and asks to be
    dismissed on Escape or on a click released outside the card. It never deletes itself. */
class StandaloneSettingsHost : public Component
{
public:
    StandaloneSettingsHost (std::unique_ptr<StandaloneSettingsComponent> card, std::function<void()> onDismiss);
    ~StandaloneSettingsHost() override;

    void paint (Graphics&) override;
    void resized() override;
    bool keyPressed (const KeyPress&) override;
    void mouseUp (const MouseEvent&) override;

    StandaloneSettingsComponent& getCard() noexcept { return *card; }

private:
    void dismiss();

    std::unique_ptr<StandaloneSettingsComponent> card;
    std::function<void()> onDismiss;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneSettingsHost)
};
} // namespace juce::gravlok_standalone
