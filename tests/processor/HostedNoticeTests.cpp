#include "processor/HostedEditorWindow.h"
#include "processor/HostedRender.h"
#include "processor/StateNotices.h"

#include <gtest/gtest.h>

#include <functional>

// The built VST3 and LV2 in the framework's hosting, their editors on the suite's X server driven
// with xdotool as a player's mouse: a change the player makes in the editor reaches the host as a
// change of the plug-in's state (the VST3 wrapper's setDirty, the LV2 wrapper's state-changed
// message, which the hosting passes on as the same notice), which is what makes a host mark its
// project modified. What the host does itself reaches it as none.
namespace
{
using namespace testsupport;

struct Format
{
    const char* name;
    std::unique_ptr<juce::AudioPluginInstance> (*load)();
};

void PrintTo (const Format& format, std::ostream* os) { *os << format.name; }

const Format formats[] = { { "VST3", loadVst3 }, { "LV2", loadLv2 } };

/** Where the editor's controls lie in its fixed 992 x 720 layout; the 2x row of the wordmark's menu. */
namespace EditorPoints
{
const juce::Point<int> inputKnob { 116, 78 }, monoStereo { 804, 108 }, nextPreset { 704, 108 }, wordmark { 754, 56 },
                       oversampling2x { 754, 134 };
}

/** A loaded, prepared plug-in playing blocks while the host's message loop runs. */
class HostSession
{
public:
    explicit HostSession (const Format& format) : plugin (format.load())
    {
        if (plugin == nullptr)
            return;

        plugin->addListener (&notices);
        plugin->prepareToPlay (hostRate, hostBlockSize);
        ready = true;
    }

    ~HostSession()
    {
        closeEditor();

        if (plugin != nullptr)
        {
            plugin->removeListener (&notices);

            if (ready)
                plugin->releaseResources();
        }
    }

    /** The host's message loop and one block (the LV2's notices leave with its blocks). */
    void pump()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        render (*plugin, {}, hostBlockSize);
    }

    bool pumpUntil (const std::function<bool()>& condition)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            pump();
        }

        return true;
    }

    /** Runs the loop and the blocks for a while, and says how many notices came. */
    int settledCount()
    {
        const auto end = juce::Time::getMillisecondCounter() + 600;

        while (juce::Time::getMillisecondCounter() < end)
            pump();

        return notices.count.load();
    }

    /** The host's editor window at the screen's corner, with the plug-in's own window shown in it. */
    bool openEditor()
    {
        editor.reset (plugin->createEditorIfNeeded());

        if (editor == nullptr)
            return false;

        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);

        const auto shown = pumpUntil ([this]
        {
            auto* peer = editor->getPeer();
            window = peer != nullptr ? findShownWindow (peer->getNativeHandle(), 992, 720) : std::nullopt;
            return window.has_value();
        });

        // As a window manager does for the window a player clicks: a plug-in that never has the
        // focus takes its process for one in the background and closes its menus at once.
        return shown && mouse ({ "windowfocus", "--sync", juce::String (window->id) });
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;

        plugin->editorBeingDeleted (editor.get());
        editor.reset();
        pump();
    }

    /** Runs xdotool with the words (points given in the editor's coordinates), the host's loop
        and blocks running meanwhile. */
    bool mouse (juce::StringArray words)
    {
        juce::ChildProcess child;
        words.insert (0, "xdotool");

        if (! child.start (words, 0))
            return false;

        pumpUntil ([&child] { return ! child.isRunning(); });
        return child.getExitCode() == 0;
    }

    /** A move to the point, then a pause for the plug-in to take it. */
    juce::StringArray moveTo (juce::Point<int> point) const
    {
        const auto screen = window->origin + point;
        return { "mousemove", juce::String (screen.x), juce::String (screen.y), "sleep", "0.1" };
    }

    /** What the screen shows around the point of the editor. */
    juce::uint64 shownAround (juce::Point<int> point) const
    {
        return hashShownArea (juce::Rectangle<int> (60, 16).withCentre (window->origin + point));
    }

    bool click (juce::Point<int> point)
    {
        auto words = moveTo (point);
        words.addArray ({ "click", "1", "sleep", "0.3" });
        return mouse (words);
    }

    /** A click with the button held for a while: a menu takes a release within a quarter second
        of its opening for the end of the press that opened it, and chooses nothing. */
    bool press (juce::Point<int> point)
    {
        auto words = moveTo (point);
        words.addArray ({ "mousedown", "1", "sleep", "0.3", "mouseup", "1", "sleep", "0.3" });
        return mouse (words);
    }

    bool drag (juce::Point<int> point, int upwards)
    {
        auto words = moveTo (point);
        words.addArray ({ "mousedown", "1", "sleep", "0.1" });

        for (int step = 1; step <= 4; ++step)
            words.addArray (moveTo (point.translated (0, -upwards * step / 4)));

        words.addArray ({ "mouseup", "1", "sleep", "0.3" });
        return mouse (words);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::optional<ShownWindow> window;
    StateNotices notices;
    bool ready = false;
};

struct Change
{
    const char* name;
    std::function<bool (HostSession&)> make;
};

const Change playerChanges[] = {
    { "INPUT dragged", [] (HostSession& s) { return s.drag (EditorPoints::inputKnob, 40); } },
    { "M/S switched", [] (HostSession& s) { return s.click (EditorPoints::monoStereo); } },
    { "the next preset", [] (HostSession& s) { return s.click (EditorPoints::nextPreset); } },
    { "2x in the wordmark's menu", [] (HostSession& s)
      {
          // The menu may take a while to show on a loaded machine: its row is clicked once it has.
          const auto before = s.shownAround (EditorPoints::oversampling2x);
          return s.click (EditorPoints::wordmark)
              && s.pumpUntil ([&s, before] { return s.shownAround (EditorPoints::oversampling2x) != before; })
              && s.press (EditorPoints::oversampling2x);
      } },
};

class HostedNotice : public ::testing::TestWithParam<Format> {};
} // namespace

TEST_P (HostedNotice, EachChangeThePlayerMakesInTheEditorMarksTheHostsProject)
{
    for (const auto& change : playerChanges)
    {
        HostSession session (GetParam());
        ASSERT_TRUE (session.ready);
        ASSERT_TRUE (session.openEditor()) << "the plug-in's window is shown";
        EXPECT_EQ (session.settledCount(), 0) << "the editor opened";

        ASSERT_TRUE (change.make (session)) << change.name << ": xdotool";
        EXPECT_TRUE (session.pumpUntil ([&session] { return session.notices.count.load() > 0; })) << change.name;
    }
}

TEST_P (HostedNotice, WhatTheHostDoesItselfLeavesItsProjectUnmodified)
{
    // Settled after the start-up preset and the prepare (which the LV2 hosting makes a restore).
    HostSession session (GetParam());
    ASSERT_TRUE (session.ready);
    EXPECT_EQ (session.settledCount(), 0) << "the start-up preset";

    auto* input = findParameterByName (*session.plugin, "Input");
    ASSERT_NE (input, nullptr);
    input->setValueNotifyingHost (0.8f);
    EXPECT_EQ (session.settledCount(), 0) << "a parameter the host sets";

    ASSERT_TRUE (session.openEditor());
    input->setValueNotifyingHost (0.3f);
    EXPECT_EQ (session.settledCount(), 0) << "a parameter the host sets, the editor open";

    juce::MemoryBlock state;
    session.plugin->getStateInformation (state);
    session.plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (session.settledCount(), 0) << "a state the host restores, the editor open";

    // The same session hears the player: the count above was no deaf host's.
    ASSERT_TRUE (session.click (EditorPoints::monoStereo));
    EXPECT_TRUE (session.pumpUntil ([&session] { return session.notices.count.load() > 0; }));
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedNotice, ::testing::ValuesIn (formats),
                          [] (const auto& info) { return std::string (info.param.name); });
