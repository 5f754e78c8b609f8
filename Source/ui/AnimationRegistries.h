#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*  Process-wide animation state per component (timed flashes, attack/release flashes, hover
    glides), keyed by weak references, queried by painters and advanced by the editor's 16 ms
    timer: tickHoverAnimations (dt), tickFlashes(), sweepTimedFlashes() in that order.
    Message thread only.
*/

// Timed flash: a text change or a colour fade of fixed length.
void startTextFlash (juce::Component* component, juce::String fromText, juce::String toText, int durationMs);
void startColourFlash (juce::Component* component, juce::Colour fromColour, juce::Colour toColour, int durationMs);
bool getTextFlash (juce::Component* component, juce::String& fromText, juce::String& toText, float& progress);
bool getColourFlash (juce::Component* component, juce::Colour& colour);
void sweepTimedFlashes();

// Attack/release flash: 50 ms up, 300 ms down.
void triggerFlash (juce::Component* component);
float getFlashLevel (juce::Component* component);
void tickFlashes();

// Hover glide: 0..1 in 0.15 s toward the mouse-over (or forced) state.
void registerHover (juce::Component* component, bool includeChildren);
void setHoverForced (juce::Component* component, bool forced);
float getHoverAmount (juce::Component* component, bool valueWhenAbsent);
juce::Colour hoverInterpolatedColour (juce::Component* component, bool valueWhenAbsent, juce::Colour a, juce::Colour b);
float glideToward (float current, float target, float dtSeconds);

/*  Advances every hover amount by dt, but never by more than the time since the previous call
    from any editor, so several open editors do not speed the glides up.
*/
void tickHoverAnimations (float dtSeconds);

/** Drops the entries of root, of everything inside it and of every deleted component. */
void purgeAnimationRegistries (juce::Component* root);

/** The millisecond counter; also remembered in the registries' last-time cell when it moved on. */
juce::uint32 readAnimationClock();

/** Replaces the millisecond counter the registries read (tests); an empty function restores it. */
void setAnimationClock (std::function<juce::uint32()> clock);
