/*
 * Fades a hover amount kept in a component's own properties, where paint code reads it back.
 * Installing adds a mouse listener with a timer and hands its ownership to a second property;
 * entering or leaving starts a fade, and each tick writes the new amount and asks for a repaint.
 * Two separate pairs of property names let the linear and the smoothstep variant sit on one
 * component without sharing state.
 */
#include "standalone/look/HoverAnimators.h"

#include "ui/AnimationRegistries.h"

namespace juce::gravlok_standalone
{
namespace
{
const Identifier hoverAlphaId { "orv_hover_alpha" };
const Identifier hoverAnimatorId { "orv_hover_animator" };
const Identifier startupHoverAlphaId { "orv_startup_hover_alpha" };
const Identifier startupHoverAnimatorId { "orv_startup_hover_animator" };

/** Keeps the animator alive from the component's properties. */
struct AnimatorHolder : public DynamicObject
{
    explicit AnimatorHolder (HoverAnimator* a) : animator (a) {}
    ReferenceCountedObjectPtr<HoverAnimator> animator;
};

void install (Component& component, const Identifier& holderId, const Identifier& alphaId, HoverAnimator::Curve curve)
{
    if (component.getProperties().contains (holderId))
        return;

    auto* animator = new HoverAnimator (component, alphaId, curve);
    // The holder takes the first reference to the animator, and the var stored below takes one to
    // the holder. Once this local pointer goes, the property is what keeps both alive; the
    // component's listener list holds a bare pointer only.
    DynamicObject::Ptr holder (new AnimatorHolder (animator));
    // From here on the property exists, so readAlpha no longer uses its fallback: a component
    // installed under a resting mouse starts at 0.
    component.getProperties().set (alphaId, 0.0);
    component.addMouseListener (animator, true);
    component.getProperties().set (holderId, var (holder.get()));
}

HoverAnimator* find (Component& component, const Identifier& holderId)
{
    if (auto* holder = dynamic_cast<AnimatorHolder*> (component.getProperties()[holderId].getDynamicObject()))
        return holder->animator.get();

    return nullptr;
}

float readAlpha (const Component& component, const Identifier& alphaId, bool fallback)
{
    if (! component.isEnabled())
        return 0.0f;

    const auto* value = component.getProperties().getVarPointer (alphaId);
    const auto alpha = value != nullptr ? (float) (double) *value : (fallback ? 1.0f : 0.0f);
    return jlimit (0.0f, 1.0f, alpha);
}
} // namespace

//==============================================================================
HoverAnimator::HoverAnimator (Component& c, Identifier alphaPropertyToUse, Curve curveToUse)
    : component (&c), alphaProperty (std::move (alphaPropertyToUse)), curve (curveToUse)
{
}

HoverAnimator::~HoverAnimator()
{
    // The component may be gone by the time its properties release the holder, so the listener is
    // removed only from a living one.
    if (auto* c = component.get())
        c->removeMouseListener (this);

    stopTimer();
}

void HoverAnimator::fadeTo (float target)
{
    // Starting from the amount reached keeps an interrupted fade from jumping. The new fade takes
    // the full time again: left at 0.5, it runs from 0.5 to 0 in 150 ms.
    from = current;
    to = target;
    startTime = readAnimationClock();
    startTimer (16);
}

void HoverAnimator::timerCallback()
{
    auto* c = component.get();

    if (c == nullptr)
    {
        stopTimer();
        return;
    }

    const auto elapsed = (uint32) (readAnimationClock() - startTime);
    const auto t = jlimit (0.0f, 1.0f, (float) elapsed / (float) fadeMs);
    // Smoothstep eases both ends: a quarter of the time gives 0.0625 * 2.5, about 0.16 of the way,
    // and half the time gives 0.5.
    const auto shaped = curve == Curve::linear ? t : t * t * (3.0f - 2.0f * t);
    current = from + (to - from) * shaped;
    c->getProperties().set (alphaProperty, (double) current);
    c->repaint();

    if (t >= 1.0f)
        stopTimer();
}

//==============================================================================
void installStandaloneHoverAnimator (Component& component)
{
    install (component, hoverAnimatorId, hoverAlphaId, HoverAnimator::Curve::linear);
}

HoverAnimator* findStandaloneHoverAnimator (Component& component)
{
    return find (component, hoverAnimatorId);
}

float getStandaloneHoverAlpha (const Component& button, bool fallback)
{
    return readAlpha (button, hoverAlphaId, fallback);
}
} // namespace juce::gravlok_standalone

namespace orvStandaloneStartup
{
using namespace juce::gravlok_standalone;

void installStartupHoverAnimator (juce::Component& component)
{
    install (component, startupHoverAnimatorId, startupHoverAlphaId, HoverAnimator::Curve::smoothstep);
}

HoverAnimator* findStartupHoverAnimator (juce::Component& component)
{
    return find (component, startupHoverAnimatorId);
}

float getStartupHoverAlpha (const juce::Component& component)
{
    return readAlpha (component, startupHoverAlphaId, component.isMouseOver (true));
}
} // namespace orvStandaloneStartup
