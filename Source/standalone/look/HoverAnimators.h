#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::gravlok_standalone
{
/** Fades a component's hover amount (a double property 0..1) in and out over 150 ms while the
    mouse enters and leaves it or any child. Lives in a holder stored in the component's
    properties, so it lasts as long as the component keeps that property. Message thread. */
class HoverAnimator : public ReferenceCountedObject,
                      public MouseListener,
                      public Timer
{
public:
    enum class Curve { linear, smoothstep };

    HoverAnimator (Component& component, Identifier alphaProperty, Curve curve);
    ~HoverAnimator() override;

    void mouseEnter (const MouseEvent&) override   { fadeTo (1.0f); }
    void mouseExit (const MouseEvent&) override    { fadeTo (0.0f); }
    void timerCallback() override;

    /** Starts a fade from the current amount. */
    void fadeTo (float target);

    float getCurrent() const noexcept { return current; }

    static constexpr int fadeMs = 150;

private:
    WeakReference<Component> component;
    Identifier alphaProperty;
    Curve curve;
    float current = 0.0f, from = 0.0f, to = 0.0f;
    uint32 startTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverAnimator)
};

/** Installs the linear animator writing "orv_hover_alpha" (once per component). */
void installStandaloneHoverAnimator (Component& component);

/** The animator installed on the component, or null. */
HoverAnimator* findStandaloneHoverAnimator (Component& component);

/** 0 while the button or a parent is disabled; else "orv_hover_alpha" (or the fallback as 1 or 0
    when the property is missing), clamped to 0..1. */
float getStandaloneHoverAlpha (const Component& button, bool fallback);
} // namespace juce::gravlok_standalone

namespace orvStandaloneStartup
{
using HoverAnimator = juce::gravlok_standalone::HoverAnimator;

/** Installs the smoothstep animator writing "orv_startup_hover_alpha" (once per component). */
void installStartupHoverAnimator (juce::Component& component);

juce::gravlok_standalone::HoverAnimator* findStartupHoverAnimator (juce::Component& component);

/** As the standalone amount; the fallback is whether the mouse is over the component. */
float getStartupHoverAlpha (const juce::Component& component);
} // namespace orvStandaloneStartup
