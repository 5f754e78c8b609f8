// The cabinet view in the real editor: blend memory, bulk state changes, RANDO, preset cabinet
// choices, the EQ switch, the power and phase buttons, the sliders' look and the artwork.
#include "CabViewTestSupport.h"

#include "engine/FactoryCabs.h"
#include "presets/PresetStore.h"
#include "processor/TemporaryHome.h"
#include "support/TestWav.h"
#include "views/ArtSockets.h"
#include "views/CabViewLookAndFeels.h"
#include "views/ViewLayout.h"

namespace
{
using cabtest::setParameter;
using editortest::settle;

struct CabRig : editortest::EditorRig
{
    CabRig() { editor->setActiveTab (2); }

    // The view is looked up on each call, not stored, so the helpers remain right after a test
    // closes and reopens the editor.
    CabView& view() { return GravlokEditorCabAccess::cabView (*editor); }
    juce::String readout() { return CabViewTestAccess::blendReadout (view()).getText(); }
    juce::Slider& blend() { return CabViewTestAccess::blendSlider (view()); }

    /** A power change as the host or a click makes it; the editor's posted refresh follows. */
    void power (int cab, bool on)
    {
        setParameter (processor, cab == 1 ? "cab1On" : "cab2On", on ? 1.0f : 0.0f);
        // Running the posted messages here lets the view react before the caller's next check. A
        // failed assertion leaves only this helper, not the calling test.
        ASSERT_TRUE (uitest::runPostedMessages());
    }
};

TEST (CabView, ControlsSitOnTheirArtSockets)
{
    CabRig rig;
    auto controls = CabViewTestAccess::controls (rig.view());
    int checked = 0;

    for (const auto& socket : artSockets)
    {
        // Sockets on other pictures, and the equaliser's slots on this one, are not among the
        // controls in the map.
        if (juce::String (socket.picture) != "CAB_BG.png" || juce::String (socket.control).startsWith ("eqSlot"))
            continue;

        SCOPED_TRACE (socket.control);
        // Looking up an unknown name in the map inserts a null pointer, so the assertion below
        // catches a socket that has no control.
        auto* control = controls[socket.control];
        ASSERT_NE (control, nullptr);
        EXPECT_EQ (control->getParentComponent(), &rig.view());
        // Component bounds are whole pixels, so a control of odd size has its centre on a half
        // pixel; the tolerance allows for that.
        EXPECT_NEAR (control->getBounds().toFloat().getCentreX(), socket.centreX, 0.5f);
        EXPECT_NEAR (control->getBounds().toFloat().getCentreY(), socket.centreY, 0.5f);
        ++checked;
    }

    // Without this count the test would also pass if the filter above skipped every socket.
    EXPECT_EQ (checked, 16);
    EXPECT_EQ (rig.view().getBounds().getWidth(), ViewLayout::viewWidth);
}

TEST (CabView, BlendFollowsThePowerOfTheCabinets)
{
    CabRig rig;
    // The blend is the share of cabinet 2, so 0.3 reads as 70% for cabinet 1 and 30% for cabinet
    // 2.
    setParameter (rig.processor, "cabBlend", 0.3f);
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_EQ (rig.readout(), "70% / 30%");

    // With one cabinet off, the blend is forced to the end of the other one, here 0, and the
    // slider is locked. The 0.3 is remembered for the moment both are on again.
    rig.power (2, false);
    EXPECT_EQ (rig.raw ("cabBlend"), 0.0f);
    EXPECT_EQ (rig.readout(), "100% CAB 1");
    EXPECT_FALSE (rig.blend().isEnabled());

    rig.power (2, true);
    EXPECT_NEAR (rig.raw ("cabBlend"), 0.3f, 1.0e-6f);
    EXPECT_EQ (rig.readout(), "70% / 30%");
    EXPECT_TRUE (rig.blend().isEnabled());

    // The same rule mirrored: only cabinet 2 plays, so the blend goes to 1.
    rig.power (1, false);
    EXPECT_EQ (rig.raw ("cabBlend"), 1.0f);
    EXPECT_EQ (rig.readout(), "100% CAB 2");

    rig.power (2, false);
    // With both cabinets off, the parameter keeps the forced 1 and only the slider and its readout
    // move to the middle. The displayed 0.5 must not reach the parameter.
    EXPECT_EQ (rig.raw ("cabBlend"), 1.0f);
    EXPECT_EQ (rig.blend().getValue(), 0.5);
    EXPECT_EQ (rig.readout(), "50% / 50%");
    EXPECT_FALSE (rig.blend().isEnabled());

    // Cabinet 1 comes back alone first, which is again a forced state. The remembered 0.3 has to
    // survive all these steps and return only when the second cabinet is on.
    rig.power (1, true);
    rig.power (2, true);
    EXPECT_NEAR (rig.raw ("cabBlend"), 0.3f, 1.0e-6f);
}

// One preset load: what the preset stores, what it replaces, and the blend expected afterwards.
// The two cases cover a cabinet that the load turns off and one that it turns on.
struct PresetLoadCase
{
    bool storedCab2On;
    float storedBlend;
    bool liveCab2On;        // the state the preset replaces (blend 0.3 while both were on)
    float blendAfterCab2On; // once cabinet 2 is (or stays) on after the load
};

TEST (CabView, PresetLoadKeepsTheStoredBlendAndStaysClean)
{
    const PresetLoadCase cases[] = {
        { false, 0.6f, true, 0.6f },   // the forced blend would overwrite the stored 0.6 with 0
        { true, 0.8f, false, 0.8f },   // the remembered 0.3 would overwrite the stored 0.8
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedBlend);
        // Declared before the rig and the store, so it outlives both of them in each pass.
        testsupport::ScopedTemporaryHome home;
        CabRig rig;
        orvane::presets::PresetStore store (rig.processor);

        // The stored state is prepared without an editor. An open view would answer cabinet 2
        // going off by forcing the blend to 0, and the preset would be saved with 0 instead of
        // 0.6.
        rig.closeEditor();
        setParameter (rig.processor, "cab2On", c.storedCab2On ? 1.0f : 0.0f);
        setParameter (rig.processor, "cabBlend", c.storedBlend);
        ASSERT_TRUE (store.savePreset ("User/Stored", true, nullptr));
        // Both cabinets are on at 0.3 before the editor reopens, so 0.3 is the blend the new view
        // starts from and could wrongly bring back later.
        setParameter (rig.processor, "cab2On", 1.0f);
        setParameter (rig.processor, "cabBlend", 0.3f);
        ASSERT_TRUE (uitest::runPostedMessages());
        rig.openEditor();
        // In the first case this changes nothing. In the second it turns cabinet 2 off, so the
        // view holds a forced 0 and a remembered 0.3 when the preset arrives.
        rig.power (2, c.liveCab2On);

        ASSERT_TRUE (store.loadPreset ("User/Stored", &rig.view(), [&] { rig.editor->refreshAfterPresetLoad(); }));
        // The wait covers both conditions together, because a late refresh of the view could still
        // write the blend and mark the preset as modified.
        EXPECT_TRUE (uitest::pumpUntil ([&] { return std::abs (rig.raw ("cabBlend") - c.storedBlend) < 1.0e-6f && ! rig.processor.isPresetModified(); }));
        EXPECT_NEAR (rig.raw ("cabBlend"), c.storedBlend, 1.0e-6f);
        EXPECT_FALSE (rig.processor.isPresetModified());

        // In the first case this ends the forced state, and the blend that returns must be the
        // preset's 0.6, not the earlier 0.3. In the second case cabinet 2 is already on and 0.8
        // simply stays.
        rig.power (2, true);
        EXPECT_NEAR (rig.raw ("cabBlend"), c.blendAfterCab2On, 1.0e-6f);
    }
}

TEST (CabView, HostRestoreResyncsBothSelectorsAndKeepsItsBlend)
{
    CabRig rig;
    // The temporary file call only supplies an unused name; the folder is created in the next
    // step. Unlike the in-memory lists, these responses have real files behind their paths.
    const auto folder = juce::File::createTempFile ("cabs");
    ASSERT_TRUE (folder.createDirectory());
    juce::StringArray paths;

    for (auto name : { "A", "B", "C" })
    {
        const auto file = folder.getChildFile (juce::String (name) + ".wav");
        ASSERT_TRUE (testsupport::writeTestWav (file, 480));
        paths.add (file.getFullPathName());
    }

    rig.processor.setUserIRs (AmpCore::UserIRBank::loadIRFiles (paths));
    auto& one = rig.view().getSelector (1);
    auto& two = rig.view().getSelector (2);
    one.selectUserCab (2);
    two.selectFactoryCab (5);
    // The order matters: switching cabinet 2 off forces the blend to 0, so the 0.6 has to be
    // written after that to end up in the saved state.
    rig.power (2, false);
    setParameter (rig.processor, "cabBlend", 0.6f);   // a blend of its own while cabinet 2 is off
    ASSERT_TRUE (uitest::runPostedMessages());

    juce::MemoryBlock saved;
    rig.processor.getStateInformation (saved);

    // Both selectors are moved to the opposite source before the restore, so a selector that fails
    // to resync cannot pass by still showing its old choice.
    rig.power (2, true);
    one.selectFactoryCab (4);
    two.selectUserCab (3);

    rig.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    // The selectors catch up through the message loop, so the test waits for the first one before
    // checking the rest.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return one.isUserSource() && one.getSelectedNumber() == 2; }));

    EXPECT_TRUE (one.isUserSource());
    EXPECT_EQ (one.getSelectedNumber(), 2);
    EXPECT_EQ (one.getComboBox().getText(), "User: B");
    EXPECT_FALSE (two.isUserSource());
    EXPECT_EQ (two.getSelectedNumber(), 5);
    EXPECT_NEAR (rig.raw ("cabBlend"), 0.6f, 1.0e-6f);

    // Turning cabinet 2 on ends the state in which a blend would be brought back from memory; the
    // restored 0.6 has to win over whatever was remembered before.
    rig.power (2, true);
    EXPECT_NEAR (rig.raw ("cabBlend"), 0.6f, 1.0e-6f);
    folder.deleteRecursively();
}

TEST (CabView, RandoNeverKeepsACabinetNorGivesBothTheSame)
{
    // Three is the smallest catalogue that can work. Take selectors at 1 and 2: if the first moves
    // to 3, the second may use neither its own 2 nor 3, which leaves 1.
    ASSERT_GE (getFactoryCabs().size(), 3u);
    CabRig rig;
    auto& one = rig.view().getSelector (1);
    auto& two = rig.view().getSelector (2);

    // The picks are random, so one round proves little. Each round starts from the result of the
    // previous one.
    for (int i = 0; i < 50; ++i)
    {
        const auto before1 = one.getSelectedNumber(), before2 = two.getSelectedNumber();
        CabViewTestAccess::rando (rig.view()).onClick();
        EXPECT_NE (one.getSelectedNumber(), before1);
        EXPECT_NE (two.getSelectedNumber(), before2);
        EXPECT_NE (one.getSelectedNumber(), two.getSelectedNumber());
        EXPECT_EQ (rig.raw ("cab1Index"), (float) one.getSelectedNumber());
    }
}

TEST (CabView, RandoLeavesASelectorWithoutCandidatesAloneAndUnflashed)
{
    // The clock is created before the rig, so the editor's animations read it from the start.
    cabtest::ManualClock clock;
    CabRig rig;
    rig.processor.setUserIRs (cabtest::makeUserList ({ "Only" }));
    auto& one = rig.view().getSelector (1);
    auto& two = rig.view().getSelector (2);
    one.selectUserCab (1);
    two.selectFactoryCab (1);
    // This goes past the 350 ms of a flash, so nothing left over from the two picks above can be
    // mistaken for a flash caused by the button.
    clock.now += 1000;

    CabViewTestAccess::rando (rig.view()).onClick();
    // The list has a single response and it is already selected, so there is nothing else to pick.
    // The selector keeps it and must not flash as if it had changed.
    EXPECT_TRUE (one.isUserSource());
    EXPECT_EQ (one.getSelectedNumber(), 1);
    EXPECT_FALSE (one.isFlashing (clock.now));
    // Both selectors stand at number 1, but in different sources. The second one still has to
    // leave its own cabinet 1.
    EXPECT_NE (two.getSelectedNumber(), 1);   // independent of selector 1's user pick
    EXPECT_TRUE (two.isFlashing (clock.now));
}

TEST (CabView, AHostMovingTheCabinetIndexLeavesTheUserResponseShown)
{
    CabRig rig;
    rig.processor.setUserIRs (cabtest::makeUserList ({ "A", "B" }));
    auto& one = rig.view().getSelector (1);
    one.selectUserCab (2);

    setParameter (rig.processor, "cab1Index", 5.0f);
    ASSERT_TRUE (uitest::runPostedMessages());
    // The messages and one timer step have both run by now, so either way of refreshing the view
    // has had its chance to replace the user response.
    rig.view().tick (juce::Time::getMillisecondCounter(), 0.0f);

    EXPECT_TRUE (one.isUserSource());
    EXPECT_EQ (one.getComboBox().getText(), "User: B");
    EXPECT_EQ (rig.processor.getUserIRIndexForCab (1), 2);
}

// The first four values are passed to the view, the last two are the source and number expected
// from it.
struct CabChoiceCase { int cab; bool useUser; int index; bool forceDefault; bool expectUser; int expectNumber; };

TEST (CabView, PresetCabinetChoicesAreClamped)
{
    CabRig rig;
    rig.processor.setUserIRs (cabtest::makeUserList ({ "A", "B", "C" }));

    const CabChoiceCase cases[] = {
        { 1, true, 7, false, true, 3 },   { 2, false, 40, false, false, (int) getFactoryCabs().size() }, { 1, false, 0, false, false, 1 },
        { 2, true, 0, false, true, 1 },   { 1, true, 2, true, false, 1 },     { 2, false, 9, false, false, 9 },
    };

    // The cases run in order on one view. User number 7 of 3 becomes 3, factory number 40 becomes
    // the last cabinet, and 0 becomes 1 in either source. Forcing the default overrules user
    // number 2 and gives factory cabinet 1.
    for (const auto& c : cases)
    {
        rig.view().applyPresetCabSelection (c.cab, c.useUser, c.index, c.forceDefault);
        EXPECT_EQ (rig.view().isUserSource (c.cab), c.expectUser) << c.index;
        EXPECT_EQ (rig.view().getSelectedNumber (c.cab), c.expectNumber) << c.index;
    }

    rig.processor.setUserIRs ({});
    // Without a user list the request falls back to the factory source at cabinet 1; the 2 is not
    // reused as a factory number.
    rig.view().applyPresetCabSelection (1, true, 2, false);
    EXPECT_FALSE (rig.view().isUserSource (1));
    EXPECT_EQ (rig.view().getSelectedNumber (1), 1);
}

TEST (CabView, EqSwitchClickTurnsTheEqualiserOnInOneGestureAndLightsItsLamp)
{
    CabRig rig;
    // The parameter is a bypass, so 1 means the equaliser is off and switching it on has to write
    // 0.
    ASSERT_EQ (rig.raw ("cabEqBypass"), 1.0f);
    auto& hotspot = CabViewTestAccess::eqHotspot (rig.view());
    const auto centre = hotspot.getBounds().getCentre();
    const auto unlit = rig.view().createComponentSnapshot (rig.view().getLocalBounds()).getPixelAt (centre.x, centre.y);

    int gestures = 0;
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        int& count;
        explicit GestureCounter (int& c) : count (c) {}
        void parameterValueChanged (int, float) override {}
        // Only the start of a gesture is counted, so a complete start and end pair adds 1 and a
        // second gesture would show up as 2.
        void parameterGestureChanged (int, bool starting) override { count += starting ? 1 : 0; }
    } counter (gestures);
    rig.parameter ("cabEqBypass").addListener (&counter);

    // A click first flips the toggle and then calls the handler. Both steps are done by hand here,
    // the first one silently so that the handler runs only once.
    hotspot.setToggleState (true, juce::dontSendNotification);
    hotspot.onClick();
    // The listener is a local object, so it is removed from the parameter before it goes out of
    // scope.
    rig.parameter ("cabEqBypass").removeListener (&counter);

    EXPECT_EQ (rig.raw ("cabEqBypass"), 0.0f);
    EXPECT_EQ (gestures, 1);
    const auto lit = rig.view().createComponentSnapshot (rig.view().getLocalBounds()).getPixelAt (centre.x, centre.y);
    EXPECT_NE (lit, unlit);
}

TEST (CabView, MenuOpensOnceAndItsCloseReleasesTheHover)
{
    CabRig rig;
    // A component counts as showing only when it is on the desktop and visible, so the editor is
    // put there before the menu opens.
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    auto& selector = rig.view().getSelector (1);

    selector.showPopupMenu();
    auto* box = orvane::presets::getOpenSharedMenu();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (selector.isMenuOpen());
    EXPECT_EQ (getHoverAmount (&selector.getComboBox(), false), 0.0f);

    // A second request while the menu is open must leave the same box in place instead of opening
    // another or closing it.
    selector.showPopupMenu();
    EXPECT_EQ (orvane::presets::getOpenSharedMenu(), box);

    orvane::presets::dismissSharedMenu();
    // The selector hears of the closing through the message loop, hence the wait.
    EXPECT_TRUE (uitest::pumpUntil ([&selector] { return ! selector.isMenuOpen(); }));
}

// The list opens with the ticked row wholly inside the visible rows, for either selector and
// for factory and user lists longer than the menu shows.
struct OpenListCase
{
    int slot;
    bool user;
    // A cabinet or user number counted from 1, not a row of the menu.
    int ticked;
};

class CabSelectorOpenList : public ::testing::TestWithParam<OpenListCase> {};

TEST_P (CabSelectorOpenList, ShowsTheTickedRow)
{
    const auto& c = GetParam();
    CabRig rig;
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    auto& selector = rig.view().getSelector (c.slot);
    juce::StringArray names;

    // Thirty names and the three leading rows make 33 rows, far more than the menu shows at once.
    for (int i = 1; i <= 30; ++i)
        names.add ("IR " + juce::String (i));

    if (c.user)
    {
        rig.processor.setUserIRs (cabtest::makeUserList (names));
        selector.selectUserCab (c.ticked);
    }
    else
    {
        selector.selectFactoryCab (c.ticked);
    }

    // The ticked row is taken from the request itself; cabinet 24, for example, is at row 26.
    const auto items = selector.buildMenuRequest().items;
    const auto ticked = std::find_if (items.begin(), items.end(), [] (const auto& item) { return item.ticked; });
    ASSERT_NE (ticked, items.end());
    const auto tickedRow = (int) std::distance (items.begin(), ticked);

    selector.showPopupMenu();
    auto* box = orvane::presets::getOpenSharedMenu();
    ASSERT_NE (box, nullptr);
    orvane::presets::SharedMenuPopup* popup = nullptr;

    for (auto* child : box->getChildren())
        if (auto* found = dynamic_cast<orvane::presets::SharedMenuPopup*> (child))
            popup = found;

    ASSERT_NE (popup, nullptr);
    auto& list = popup->getList();
    // With too few rows everything would fit and the checks below would hold without any
    // scrolling.
    ASSERT_GT (list.getModel()->getNumRows(), 15);

    // The visible area is in the coordinates of the scrolled content, where row 26 spans 26 to 27
    // row heights. Both of its edges must be inside, so a row cut off at the border fails.
    const auto visible = list.getViewport()->getViewArea();
    const auto top = tickedRow * list.getRowHeight();
    EXPECT_GE (top, visible.getY()) << "row " << tickedRow;
    EXPECT_LE (top + list.getRowHeight(), visible.getBottom()) << "row " << tickedRow;

    orvane::presets::dismissSharedMenu();
    // Gives the menu time to finish closing while the editor it belongs to still exists.
    settle (100);
}

// The numbers cover a row near the top (3, row 5), rows further down, and the very last row of the
// user list (30, row 32), where there is nothing left to scroll below it.
INSTANTIATE_TEST_SUITE_P (Lists, CabSelectorOpenList, ::testing::Values (
    OpenListCase { 1, false, 24 }, OpenListCase { 2, false, 24 }, OpenListCase { 2, false, 25 },
    OpenListCase { 1, false, 13 }, OpenListCase { 2, false, 3 },
    OpenListCase { 1, true, 30 }, OpenListCase { 2, true, 22 }, OpenListCase { 1, true, 14 }));

//==============================================================================
juce::Image paintButton (ParameterLabelButton& button, bool down)
{
    // The image starts out transparent, so whatever colour is found in it was painted by the
    // button.
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    button.paintButton (g, false, down);
    return image;
}

/** Whether any pixel is close to the colour (the label's anti-aliased glyphs). */
bool hasColour (const juce::Image& image, juce::Colour colour)
{
    // The differences of red, green and blue are added up and must stay below 12 in total; alpha
    // is ignored. The channels are promoted to int, so a negative difference is handled correctly.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto p = image.getPixelAt (x, y);
                std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen()) + std::abs (p.getBlue() - colour.getBlue()) < 12)
                return true;
    return false;
}

// The toggle is set independently of the value, and red is the expected label colour; a label that
// is not red must be white.
struct ButtonCase { const char* id; bool phase; float value; bool toggle; bool red; };

TEST (PowerPhaseButtons, LabelFollowsTheParameterNotTheToggle)
{
    GravlokAudioProcessor processor;
    const auto red = juce::Colour (0xffd90429);
    // A power button is red at 0, a phase button at 1. The toggle is set to the opposite of what
    // the parameter says, so a label drawn from it would fail. For an unknown id the value counts
    // as 0: the power label is red and the phase label white, whatever the toggle.
    const ButtonCase cases[] = {
        { "cab1On", false, 0.0f, true, true },       { "cab1On", false, 1.0f, false, false },
        { "cab2PhaseFlip", true, 1.0f, false, true }, { "cab2PhaseFlip", true, 0.0f, true, false },
        { "noSuchId", false, 1.0f, true, true },     { "noSuchId", true, 1.0f, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));

        // An unknown id yields no parameter, so nothing is set in those two cases and the button
        // has to cope with the missing parameter itself.
        if (auto* parameter = processor.parameters.getParameter (c.id))
            parameter->setValueNotifyingHost (c.value);

        std::unique_ptr<ParameterLabelButton> button;
        if (c.phase)
            button = std::make_unique<PhaseFlipButton> (processor.parameters, c.id);
        else
            button = std::make_unique<OnOffButton> (processor.parameters, c.id);

        button->setSize (40, 40);
        button->setToggleState (c.toggle, juce::dontSendNotification);
        const auto image = paintButton (*button, false);
        EXPECT_EQ (hasColour (image, red), c.red);
        EXPECT_EQ (hasColour (image, juce::Colours::white), ! c.red);
        // A pixel near the top edge shows the button's fill, which is the same whether the label
        // is red or white and changes only when the button is pressed.
        EXPECT_EQ (image.getPixelAt (20, 3), juce::Colour (0xff383838));
        EXPECT_EQ (paintButton (*button, true).getPixelAt (20, 3), juce::Colour (0xff545454));
    }

    // The first argument is the hover amount, which brightens the fill from 38 to 4c. Pressing
    // overrides it, so the pressed colour is the same at 0.5 as without hover.
    EXPECT_EQ (ParameterLabelButton::fillColour (1.0f, false), juce::Colour (0xff4c4c4c));
    EXPECT_EQ (ParameterLabelButton::fillColour (0.0f, false), juce::Colour (0xff383838));
    EXPECT_EQ (ParameterLabelButton::fillColour (0.5f, true), juce::Colour (0xff545454));
}

TEST (CabSliders, TrackFillAndDotOfTheBlendAndRoomSliders)
{
    CabView::XYSliderLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setRange (0.0, 1.0);
    slider.setSize (192, 22);

    const auto draw = [&] (double value)
    {
        // The value is set without notification and the slider is painted afresh, so each image
        // reflects the enabled state and properties of that moment.
        slider.setValue (value, juce::dontSendNotification);
        return slider.createComponentSnapshot (slider.getLocalBounds());
    };

    // Value 0.75: filled white left of the dot, bare track right of it; nothing above the 4-pixel track.
    auto image = draw (0.75);
    // The dot is at about three quarters of the 192 pixels, so a point 40 pixels to its right is
    // still on the track. Row 11 runs through the middle of the 22-pixel height, and row 8 is just
    // above the track's first row, 9.
    const auto dotX = juce::roundToInt (slider.getPositionOfValue (0.75));
    EXPECT_EQ (image.getPixelAt (40, 11), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (dotX + 40, 11), juce::Colour (0xff2d2d2d));
    EXPECT_EQ (image.getPixelAt (40, 8).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (dotX, 11), juce::Colours::white);

    // A disabled slider shows the bare track where the fill was white before.
    slider.setEnabled (false);
    EXPECT_EQ (draw (0.75).getPixelAt (40, 11), juce::Colour (0xff2d2d2d));

    // The slider is enabled again first, so that the property alone explains the missing fill.
    slider.setEnabled (true);
    slider.getProperties().set ("orvHideProgressFill", true);
    EXPECT_EQ (draw (0.75).getPixelAt (40, 11), juce::Colour (0xff2d2d2d));
    slider.setLookAndFeel (nullptr);
}
} // namespace

//==============================================================================
namespace
{
/** A folder of files for a scan, deleted at the end. */
struct ScanFolder
{
    // The member's initialiser only picks an unused name; the folder itself is created here.
    ScanFolder() { folder.createDirectory(); }
    ~ScanFolder() { folder.deleteRecursively(); }

    juce::File wav (const juce::String& name)
    {
        auto file = folder.getChildFile (name);
        testsupport::writeTestWav (file, 480);
        return file;
    }

    juce::File text (const juce::String& name)
    {
        auto file = folder.getChildFile (name);
        // Under an audio name such as broken.wav this makes a file that a scan finds but cannot
        // load.
        file.replaceWithText ("not audio");
        return file;
    }

    juce::File folder { juce::File::createTempFile ("cab-scan") };
};

/** Runs the message loop until the condition holds or five seconds have passed. */
bool settleUntil (const std::function<bool()>& condition)
{
    // At most 250 steps of 20 ms. The condition is evaluated once more at the end, so a success
    // during the last step still counts.
    for (int i = 0; i < 250 && ! condition(); ++i)
        settle (20);
    return condition();
}

TEST (CabViewScan, OneChosenFileLoadsItsFolderAndIsSelected)
{
    CabRig rig;
    ScanFolder files;
    // The files are written out of alphabetical order, so the expected A, Room, Z shows that the
    // list is sorted and does not follow creation order.
    files.wav ("Z.wav");
    const auto room = files.wav ("Room.wav");
    files.wav ("A.wav");
    auto& one = rig.view().getSelector (1);
    auto& two = rig.view().getSelector (2);
    const auto factoryTwo = two.getSelectedNumber();

    one.onFilesChosen ({ room });
    ASSERT_TRUE (settleUntil ([&] { return one.isUserSource(); }));

    EXPECT_EQ (rig.processor.getUserIRNames(), juce::StringArray ({ "A", "Room", "Z" }));
    // Room is second in the sorted list, so the chosen file is found by its name, not by its
    // position among the files picked, of which there was only one.
    EXPECT_EQ (one.getSelectedNumber(), 2);
    EXPECT_EQ (one.getComboBox().getText(), "User: Room");
    EXPECT_EQ (rig.processor.getUserIRIndexForCab (1), 2);
    EXPECT_FALSE (two.isUserSource());
    // The scan belongs to the first selector; the second one was on a factory cabinet and must
    // stay exactly there.
    EXPECT_EQ (two.getSelectedNumber(), factoryTwo);
    EXPECT_EQ (GravlokEditorTestAccess::numOpenDialogs (*rig.editor), 0u);
}

TEST (CabViewScan, ProblemsAreToldInOneDialog)
{
    struct Case { bool withAudio; const char* why; };

    for (const auto& c : { Case { false, "nothing loadable" }, Case { true, "one file skipped" } })
    {
        SCOPED_TRACE (c.why);
        // Each pass has its own editor and folder, so the dialog of the first case cannot be
        // counted in the second.
        CabRig rig;
        ScanFolder files;
        files.text ("readme.txt");
        files.text ("broken.wav");

        if (c.withAudio)
            files.wav ("Good.wav");

        auto& one = rig.view().getSelector (1);
        one.onFilesChosen ({ files.folder });
        // The dialog is what both cases have in common, while the source changes only when
        // something was loaded. Waiting for exactly one also marks the end of the scan.
        ASSERT_TRUE (settleUntil ([&] { return GravlokEditorTestAccess::numOpenDialogs (*rig.editor) == 1; }));
        // With nothing loadable the selector stays on its factory cabinet and the list stays
        // empty; one good file is enough to switch it to the user source.
        EXPECT_EQ (one.isUserSource(), c.withAudio);
        EXPECT_EQ (rig.processor.getUserIRNames().size(), c.withAudio ? 1 : 0);
    }
}
} // namespace

namespace
{
TEST (CabViewScan, TheChooserIsTheFrameworksOwnAndCancellingItChangesNothing)
{
    CabRig rig;
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    auto& one = rig.view().getSelector (1);
    const auto before = one.getSelectedNumber();

    one.chooseUserIRs();
    ASSERT_TRUE (uitest::runPostedMessages());
    // The cast succeeds only for JUCE's own dialog box. A native file dialog is not a JUCE
    // component, so a test could neither find nor close it this way.
    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);

    // A result of 0 is what a cancelled dialog returns, so no files reach the selector.
    box->exitModalState (0);
    EXPECT_TRUE (uitest::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    EXPECT_FALSE (one.isUserSource());
    EXPECT_EQ (one.getSelectedNumber(), before);
    EXPECT_EQ (GravlokEditorTestAccess::numOpenDialogs (*rig.editor), 0u);
}
} // namespace

namespace
{
TEST (CabView, UnmudActivityGlowsAroundItsSwitchWithTheCut)
{
    CabRig rig;
    setParameter (rig.processor, "unmudOn", 1.0f);
    ASSERT_TRUE (uitest::runPostedMessages());
    auto& view = rig.view();
    // Half the height plus 10 puts the probe 10 pixels below the switch's lower edge, where only
    // the glow around it can change the colour.
    const auto probe = view.getUnmudButtonBounds().getCentre().translated (0, view.getUnmudButtonBounds().getHeight() / 2 + 10);

    const auto pixelAt = [&] (float level)
    {
        // The level is handed over by the tick, so it has to come before the snapshot that shows
        // its effect.
        view.tick (juce::Time::getMillisecondCounter(), level);
        return view.createComponentSnapshot (view.getLocalBounds()).getPixelAt (probe.x, probe.y);
    };

    const auto quiet = pixelAt (0.0f);
    const auto cutting = pixelAt (1.0f);
    // Compares how far red exceeds green with and without the cut. The background artwork
    // contributes to both pixels, so only the added glow has to account for the 40.
    EXPECT_GT (cutting.getRed() - cutting.getGreen(), quiet.getRed() - quiet.getGreen() + 40);

    setParameter (rig.processor, "unmudOn", 0.0f);
    ASSERT_TRUE (uitest::runPostedMessages());
    // With the switch off, even a level of 0.9 must give exactly the quiet pixel; no part of the
    // earlier glow may remain.
    EXPECT_EQ (pixelAt (0.9f), quiet);
}
} // namespace
