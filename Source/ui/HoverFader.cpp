/*
 * Fades a hover amount up and down and publishes it as a component property for painting code to
 * read. Mouse events and setForced merely start the timer; step then works out the target afresh
 * on each tick and stops the timer once there is nothing left to move. The fader sits in a holder
 * inside the component's own property set, which is where findHoverFader looks it up.
 */
#include "HoverFader.h"

namespace orvane::presets
{
namespace
{
const juce::Identifier faderProperty ("hoverFader");
const juce::Identifier alphaProperty ("hoverAlpha");
constexpr float stepSize = 1.0f / 9.0f;
} // namespace

HoverFader::HoverFader (juce::Component& c) : target (&c)
{
    c.getProperties().set (alphaProperty, 0.0);
    c.addMouseListener (this, false);
}

HoverFader::~HoverFader()
{
    // The component may already be gone; the weak reference is then null and there is no listener
    // to remove.
    if (auto* c = target.get())
        c->removeMouseListener (this);

    stopTimer();
}

void HoverFader::setForced (bool shouldBeForced)
{
    forced = shouldBeForced;
    wake();
}

void HoverFader::mouseEnter (const juce::MouseEvent&) { wake(); }
void HoverFader::mouseExit (const juce::MouseEvent&)  { wake(); }

void HoverFader::wake()
{
    // A running timer is left alone, since restarting it on every event would put off the next
    // step.
    if (! isTimerRunning())
        startTimer (16);
}

void HoverFader::step()
{
    auto* c = target.get();

    if (c == nullptr)
    {
        stopTimer();
        return;
    }

    const auto wanted = (forced || c->isMouseOver (true)) ? 1.0f : 0.0f;
    // The limits keep a step from overshooting: from 0 the amount takes about nine steps, some 144
    // ms, to reach 1, and turning back midway continues from the current amount.
    const auto next = amount < wanted ? juce::jmin (amount + stepSize, wanted) : juce::jmax (amount - stepSize, wanted);

    // The tick that brings the amount to its target still repaints; a later one finds both
    // differences near zero and stops.
    if (std::abs (next - amount) < 0.001f && std::abs (wanted - amount) < 0.001f)
    {
        amount = wanted;
        c->getProperties().set (alphaProperty, (double) amount);
        stopTimer();
        return;
    }

    amount = next;
    c->getProperties().set (alphaProperty, (double) amount);
    c->repaint();
}

void installHoverFader (juce::Component& component)
{
    if (component.getProperties().contains (faderProperty))
        return;

    // The var holds a counted reference to the holder, so the fader lives at least as long as the
    // property.
    component.getProperties().set (faderProperty, juce::var (new HoverFaderHolder (component)));
}

HoverFader* findHoverFader (juce::Component& component)
{
    // A missing property reads as a void var with a null object, so the cast gives null as well.
    if (auto* holder = dynamic_cast<HoverFaderHolder*> (component.getProperties()[faderProperty].getDynamicObject()))
        return holder->fader.get();

    return nullptr;
}

float getHoverAlpha (juce::Component& component, bool valueWhenAbsent)
{
    const auto* value = component.getProperties().getVarPointer (alphaProperty);
    const auto alpha = value != nullptr ? (float) (double) *value : (valueWhenAbsent ? 1.0f : 0.0f);
    return juce::jlimit (0.0f, 1.0f, alpha);
}
} // namespace orvane::presets
