#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The window that shows a user-visible message as a modal card. A control reports through the
    nearest one among its parents, so it needs to know nothing of the window above it. */
class MessagePresenter
{
public:
    virtual ~MessagePresenter() = default;

    /** Message thread. onClose runs after the card has gone. */
    virtual void showMessage (const juce::String& title, const juce::String& message, std::function<void()> onClose) = 0;
};
