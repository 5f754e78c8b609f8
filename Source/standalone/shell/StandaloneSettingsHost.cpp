/*
 * Covers its area with a half-transparent black layer, keeps the card in the middle, and routes
 * Escape, clicks beside the card and the card's own close request through one dismiss call.
 */
#include "standalone/shell/StandaloneSettingsHost.h"

namespace juce::gravlok_standalone
{
StandaloneSettingsHost::StandaloneSettingsHost (std::unique_ptr<StandaloneSettingsComponent> cardToOwn, std::function<void()> dismissAction)
    : card (std::move (cardToOwn)), onDismiss (std::move (dismissAction))
{
    setOpaque (false);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (*card);
    card->onClose = [this] { dismiss(); };
}

StandaloneSettingsHost::~StandaloneSettingsHost()
{
    // Cleared before the card goes, so a close request raised during its destruction finds no
    // callback to run.
    onDismiss = nullptr;
    card = nullptr;
}

void StandaloneSettingsHost::paint (Graphics& g)
{
    g.fillAll (Colour (0x80000000));
}

void StandaloneSettingsHost::resized()
{
    auto size = card->getBounds().withZeroOrigin();

    // A card without a size yet gets 580 x 544; in a 1000 x 700 host it lands at (210, 78).
    if (size.isEmpty())
        size = { 0, 0, 580, 544 };

    card->setBounds ((getWidth() - size.getWidth()) / 2, (getHeight() - size.getHeight()) / 2, size.getWidth(), size.getHeight());
}

bool StandaloneSettingsHost::keyPressed (const KeyPress& key)
{
    if (key != KeyPress::escapeKey)
        return false;

    dismiss();
    return true;
}

void StandaloneSettingsHost::mouseUp (const MouseEvent& e)
{
    if (! card->getBounds().contains (e.getEventRelativeTo (this).getPosition()))
        dismiss();
}

void StandaloneSettingsHost::dismiss()
{
    if (onDismiss)
        onDismiss();
}
} // namespace juce::gravlok_standalone
