/*
 * Draws a half-transparent black layer over its whole area and keeps one content component centred
 * in it. Whoever fills content also chooses its size, as resized only reads that size and works
 * out the position. Key presses are forwarded only when the content is an OrvGraModalContent.
 */
#include "DialogHost.h"

#include "OrvGraModalContent.h"

DialogHost::DialogHost()
{
    setOpaque (false);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    setMouseClickGrabsKeyboardFocus (false);
}

DialogHost::~DialogHost()
{
    // Cleared before the content goes, so a content that looks at requestClose while being
    // destroyed finds it empty.
    requestClose = nullptr;
    content.reset();
}

void DialogHost::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x80000000));
}

void DialogHost::resized()
{
    if (content == nullptr)
        return;

    // A content with no size yet gets 640 by 384; in a 1000 by 600 host it lands at (180, 108).
    const auto w = content->getWidth() > 0 ? content->getWidth() : 640;
    const auto h = content->getHeight() > 0 ? content->getHeight() : 384;
    content->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

bool DialogHost::keyPressed (const juce::KeyPress& key)
{
    auto* modal = dynamic_cast<OrvGraModalContent*> (content.get());

    if (modal == nullptr)
        return false;

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        modal->onEscapeKey();
        return true;
    }

    // Ctrl+Return reaches the content even when it declines a plain Return.
    if (key.getKeyCode() == juce::KeyPress::returnKey
        && (modal->acceptsReturnKey() || key.getModifiers().isCtrlDown()))
    {
        modal->onReturnKey();
        return true;
    }

    return false;
}
