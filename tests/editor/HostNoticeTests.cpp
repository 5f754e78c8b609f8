#include "EditorTestSupport.h"
#include "processor/StateNotices.h"
#include "processor/TemporaryHome.h"
#include "ui/SharedMenu.h"
#include "ui/UiTestSupport.h"
#include "views/CabViewTestSupport.h"
#include "views/UserIRScan.h"

#include <functional>

// What the host hears of the player's changes in the editor: the notice the framework's wrappers
// turn into a modified project (the VST3's setDirty, the LV2's state-changed message). Each change
// of the player's is heard; what the host did itself, the start-up preset, a tab and the editor
// opening are not.
namespace
{
using Access = GravlokEditorTestAccess;

using testsupport::StateNotices;

struct Session;

/** A change, and what sets the scene for it first (heard or not, it is not counted). */
struct Case
{
    const char* name;
    std::function<void (Session&)> before, change;
};

/** The editor as a window on the desktop, the mouse as its peer delivers it, presets in a home of
    its own. */
struct Session
{
    Session()
    {
        showEditor();
        rig.processor.addListener (&notices);
    }

    ~Session()
    {
        rig.processor.removeListener (&notices);
        orvane::presets::dismissSharedMenu();
        uitest::pumpUntil ([] { return orvane::presets::getOpenSharedMenu() == nullptr; });
        editor().removeFromDesktop();
    }

    GravlokAudioProcessorEditor& editor() { return *rig.editor; }

    void showEditor()
    {
        editor().addToDesktop (0);
        editor().setVisible (true);
    }

    /** Events 400 ms apart in the event clock, so no two clicks make a double click. */
    void mouse (juce::Component& target, juce::Point<int> at, juce::ModifierKeys mods)
    {
        editor().getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                              editor().getLocalPoint (&target, at).toFloat(), mods,
                                              juce::MouseInputSource::defaultPressure,
                                              juce::MouseInputSource::defaultOrientation, time += 400);
    }

    void click (juce::Component& target, juce::Rectangle<int> area)
    {
        mouse (target, area.getCentre(), uitest::leftButton);
        mouse (target, area.getCentre(), {});
    }

    void click (juce::Component& target) { click (target, target.getLocalBounds()); }

    void drag (juce::Component& target, int upwards)
    {
        const auto centre = target.getLocalBounds().getCentre();

        for (int step = 0; step <= 4; ++step)
            mouse (target, centre.translated (0, -upwards * step / 4), uitest::leftButton);

        mouse (target, centre.translated (0, -upwards), {});
    }

    CabView& cabs()
    {
        click (Access::tab (editor(), 2));
        return GravlokEditorCabAccess::cabView (editor());
    }

    void make (const Case& c)
    {
        c.before (*this);
        uitest::pumpMessages (50);
        notices.count = 0;
        c.change (*this);
    }

    /** Lets the processor's and the editor's posted work run, and nothing more is heard. */
    int settledCount()
    {
        uitest::pumpMessages (300);
        return notices.count.load();
    }

    testsupport::ScopedTemporaryHome home;
    editortest::EditorRig rig;
    StateNotices notices;
    juce::int64 time = juce::Time::currentTimeMillis();
};


const std::function<void (Session&)> nothing = [] (Session&) {};

auto twoUserResponses()
{
    UserIRScan::Result result;
    result.entries = cabtest::makeUserList ({ "A", "B" });
    result.loaded = 2;
    return result;
}

const Case playerChanges[] = {
    { "INPUT dragged", nothing, [] (Session& s) { s.drag (Access::inputKnob (s.editor()), 40); } },
    { "M/S switched", nothing, [] (Session& s) { s.click (Access::monoStereo (s.editor())); } },
    { "a factory cabinet stepped", [] (Session& s) { s.cabs(); }, [] (Session& s) { s.cabs().getSelector (1).selectNext(); } },
    { "user responses chosen from a folder", [] (Session& s) { s.cabs(); },
      [] (Session& s) { s.cabs().getSelector (1).onScanFinished (twoUserResponses()); } },
    { "a user response chosen", [] (Session& s) { s.rig.processor.setUserIRs (cabtest::makeUserList ({ "A", "B" })); s.cabs(); },
      [] (Session& s) { s.cabs().getSelector (2).selectUserCab (2); } },
    { "a user response cleared for a factory cabinet",
      [] (Session& s)
      {
          s.rig.processor.setUserIRs (cabtest::makeUserList ({ "A", "B" }));
          s.cabs().getSelector (1).selectUserCab (1);
      },
      [] (Session& s) { s.cabs().getSelector (1).selectFactoryCab (1); } },
    { "the next preset", nothing, [] (Session& s) { Access::presetController (s.editor()).selectNext(); } },
    { "the preset saved under a name", nothing, [] (Session& s) { Access::presetController (s.editor()).saveWithName ("Mine"); } },
    { "2x chosen in the wordmark's menu", nothing, [] (Session& s)
      {
          s.click (Access::wordmark (s.editor()));
          ASSERT_TRUE (uitest::pumpUntil ([] { return orvane::presets::getOpenSharedMenu() != nullptr; }));

          for (auto* child : orvane::presets::getOpenSharedMenu()->getChildren())
              if (auto* popup = dynamic_cast<orvane::presets::SharedMenuPopup*> (child))
                  s.click (popup->getList(), popup->getList().getRowPosition ((int) AmpCore::OversamplingChoice::x2, true));

          ASSERT_TRUE (uitest::pumpUntil ([&s] { return s.rig.processor.getOversampling() == AmpCore::OversamplingChoice::x2; }));
      } },
};

const Case notThePlayers[] = {
    { "a state the host restores",
      [] (Session& s)
      {
          s.rig.parameter ("inputGain").setValueNotifyingHost (0.8f);
          s.rig.processor.setOversampling (AmpCore::OversamplingChoice::x8);
      },
      [] (Session& s)
      {
          juce::MemoryBlock state;
          s.rig.processor.getStateInformation (state);
          s.rig.processor.setStateInformation (state.getData(), (int) state.getSize());
      } },
    { "a parameter the host sets", nothing, [] (Session& s) { s.rig.parameter ("inputGain").setValueNotifyingHost (0.8f); } },
    { "another tab", nothing, [] (Session& s) { s.click (Access::tab (s.editor(), 3)); } },
    { "the editor closed and opened again", nothing, [] (Session& s)
      {
          s.editor().removeFromDesktop();
          s.rig.closeEditor();
          s.rig.openEditor();
          s.showEditor();
      } },
};
} // namespace

TEST (HostNotice, EachChangeThePlayerMakesInTheEditorReachesTheHost)
{
    for (const auto& c : playerChanges)
    {
        Session session;
        session.make (c);
        EXPECT_TRUE (uitest::pumpUntil ([&session] { return session.notices.count.load() > 0; })) << c.name;
    }
}

TEST (HostNotice, WhatTheHostDoesItselfReachesItAsNoChange)
{
    for (const auto& c : notThePlayers)
    {
        Session session;
        session.make (c);
        EXPECT_EQ (session.settledCount(), 0) << c.name;
    }
}

TEST (HostNotice, TheStartUpPresetReachesTheHostAsNoChange)
{
    const testsupport::ScopedTemporaryHome home;
    GravlokAudioProcessor processor;
    StateNotices notices;
    processor.addListener (&notices);
    processor.prepareToPlay (48000.0, 512);

    // The default preset is there from construction; the first tick writes the shipped presets.
    GravlokAudioProcessorTestAccess::timerTick (processor);
    EXPECT_EQ (processor.getCurrentPresetPath(), "Factory/Default");
    uitest::pumpMessages (300);
    EXPECT_EQ (notices.count.load(), 0);

    processor.removeListener (&notices);
    processor.releaseResources();
}
