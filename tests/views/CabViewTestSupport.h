/*
 * Gives the cabinet tests access to private controls, ready-made user lists and a clock they can
 * move. The access structs return references or pointers into a live editor, so these are valid
 * only as long as that editor's view. The helpers in cabtest work on the processor instead: one
 * builds a list to pass to setUserIRs, the other changes a parameter and notifies its listeners.
 * The clock replaces the one shared by all animations, so it should exist before anything that
 * reads the time.
 */
#pragma once

#include "editor/EditorTestSupport.h"
#include "ui/AnimationRegistries.h"
#include "views/CabSelector.h"
#include "views/CabView.h"

#include <map>

/** Lets the cabinet tests reach the view's controls. */
struct CabViewTestAccess
{
    // The keys are the control names used by the art sockets, so a test can look up a socket's
    // control by its name.
    static std::map<juce::String, juce::Component*> controls (CabView& v)
    {
        return { { "cab1Selector", v.selector1.get() }, { "randoButton", &v.randoButton }, { "cab2Selector", v.selector2.get() },
                 { "cab1Level", &v.cab1Level },         { "cab1Delay", &v.cab1Delay },      { "cab1Power", &v.cab1Power },
                 { "cab1Phase", &v.cab1Phase },         { "cab2Level", &v.cab2Level },      { "cab2Delay", &v.cab2Delay },
                 { "cab2Power", &v.cab2Power },         { "cab2Phase", &v.cab2Phase },      { "blendSlider", &v.blendSlider },
                 { "roomSlider", &v.roomSlider },       { "eqHotspot", &v.eqHotspot },      { "unmudHotspot", &v.unmudHotspot },
                 { "eqCard", (juce::Component*) v.eqCard.get() } };
    }

    static juce::Slider& blendSlider (CabView& v)    { return v.blendSlider; }
    static juce::Label& blendReadout (CabView& v)    { return v.blendReadout; }
    static juce::TextButton& eqHotspot (CabView& v)  { return v.eqHotspot; }
    static juce::TextButton& rando (CabView& v)      { return v.randoButton; }
};

struct GravlokEditorCabAccess
{
    // View 2 must be the cabinet view, since the result of the cast is dereferenced directly.
    static CabView& cabView (GravlokAudioProcessorEditor& e) { return *dynamic_cast<CabView*> (GravlokEditorTestAccess::view (e, 2)); }
};

namespace cabtest
{
/** An in-memory user list of the names (one short response each, paths under /tmp). */
inline AmpCore::UserIRBank::LoadedSet makeUserList (const juce::StringArray& names)
{
    AmpCore::UserIRBank::LoadedSet set;

    for (const auto& name : names)
    {
        AmpCore::UserIRBank::IR ir;
        ir.samples.setSize (1, 64);
        // Resizing leaves the samples undefined, so they are cleared first; the single 1 then
        // makes the response a unit impulse.
        ir.samples.clear();
        ir.samples.setSample (0, 0, 1.0f);
        ir.sampleRate = 48000.0;
        ir.name = name;
        ir.path = "/tmp/gravlok-cab-tests/" + name + ".wav";
        // The path is copied before the move below, which leaves ir without its contents.
        set.paths.add (ir.path);
        set.irs.push_back (std::move (ir));
    }

    return set;
}

/** Sets a parameter as a host would, with its listeners. */
inline void setParameter (GravlokAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    // The host call expects a normalised value, so a plain one such as cabinet 9 is converted
    // through the parameter's range.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** A clock the animation registries read, moved by hand. */
struct ManualClock
{
    ManualClock() { setAnimationClock ([this] { return now; }); }
    // The installed function captures this object, so it must be removed before the object goes.
    ~ManualClock() { setAnimationClock ({}); }
    juce::uint32 now = 100000;
};
} // namespace cabtest
