/*
 * Shows the device manager's state as combo boxes and two channel grids, and passes the user's
 * choices on to the handlers that change it. Control runs in a circle: a choice changes the
 * device, the device manager sends its change message, and updateAllControls rescans the devices,
 * applies the device rules and refills the controls from what is then open. Refills are silent, so
 * they are not taken for choices. JACK adds a second path: the server's answer arrives later and
 * redraws just the grids. Two flags, isRefreshing and isApplyingSetup, keep these paths from
 * running into each other.
 */
#include "standalone/shell/StyledAudioDeviceSelector.h"

#include "standalone/audio/jack/JackServerRead.h"
#include "standalone/audio/devices/StandaloneDeviceRules.h"
#include "standalone/look/HoverAnimators.h"
#include "standalone/look/SettingsLookAndFeel.h"
#include "standalone/look/StandalonePalette.h"
#include "ui/SharedFonts.h"

namespace juce::gravlok_standalone
{
namespace
{
const char* const labelTexts[] = { "Sample rate", "Audio buffer size", "Output", "Output channels", "Input", "Input channel" };
// Indexes labelTexts, labelRows and the labels made from them, so the three must keep the same
// order and length.
enum LabelIndex { sampleRateLabel, bufferSizeLabel, outputLabel, outputChannelsLabel, inputLabel, inputChannelLabel };
constexpr int labelRows[] = { 16, 56, 96, 136, 288, 328 };

// The second column ends at 201 + 144 = 345, inside the grid's 396; the viewports are 420 wide,
// which leaves 24 for the vertical scroll bar.
constexpr int rowHeight = 30, buttonWidth = 144, buttonHeight = 24, secondColumnX = 201, gridWidth = 396;

constexpr const char* askingJackServerText = "Asking the JACK server...";

void styleComboBox (ComboBox& box, LookAndFeel* lookAndFeel)
{
    box.setLookAndFeel (lookAndFeel);
    box.setColour (ComboBox::backgroundColourId, StandalonePalette::boxFill);
    box.setColour (ComboBox::textColourId, StandalonePalette::white);
    box.setColour (ComboBox::outlineColourId, Colour (0x00000000));
    box.setColour (ComboBox::focusedOutlineColourId, StandalonePalette::accent);
    installStandaloneHoverAnimator (box);
}

void selectIdQuietly (ComboBox& box, int id)
{
    // Without a notification the box's onChange does not run, so showing the current state never
    // counts as a choice. Id 0 selects nothing.
    box.setSelectedId (id, dontSendNotification);
}
} // namespace

//==============================================================================
StyledAudioDeviceSelector::ChannelGridContent::ChannelGridContent (LookAndFeel* lookAndFeelToUse, bool input)
    : lookAndFeel (lookAndFeelToUse), isInput (input)
{
}

StyledAudioDeviceSelector::ChannelGridContent::~ChannelGridContent()
{
    for (auto* button : buttons)
        button->setLookAndFeel (nullptr);

    buttons.clear();
}

Rectangle<int> StyledAudioDeviceSelector::ChannelGridContent::buttonBounds (int index)
{
    // Fills row by row, two to a row: index 3 lands at (201, 30) and index 4 at (0, 60).
    return { index % 2 == 0 ? 0 : secondColumnX, (index / 2) * rowHeight, buttonWidth, buttonHeight };
}

// Hidden channels leave no gap, so a button's place is not its channel number. With four names and
// bit 1 hidden, three buttons remain and stand for channels 0, 2 and 3. Existing buttons are
// reused, and only the difference in number is added or removed at the end.
void StyledAudioDeviceSelector::ChannelGridContent::setChannelNames (const StringArray& names, const BigInteger& hidden)
{
    Array<int> shown;

    for (int i = 0; i < names.size(); ++i)
        if (! hidden[i])
            shown.add (i);

    while (buttons.size() > shown.size())
    {
        buttons.getLast()->setLookAndFeel (nullptr);
        buttons.removeLast();
    }

    while (buttons.size() < shown.size())
    {
        auto* button = buttons.add (new ToggleButton());
        addAndMakeVisible (button);
        button->setLookAndFeel (lookAndFeel);
        // A click does not flip the tick by itself: it is reported through onChannelToggled, and
        // setActiveChannels sets the tick from the device setup.
        button->setClickingTogglesState (false);
        installStandaloneHoverAnimator (*button);
        // The channel is read at the click, not captured, because a later refresh may give the
        // same button another channel.
        button->onClick = [this, button]
        {
            if (onChannelToggled)
                onChannelToggled ((int) button->getProperties()["channelIndex"], isInput);
        };
    }

    for (int i = 0; i < shown.size(); ++i)
    {
        buttons[i]->setButtonText (names[shown[i]]);
        buttons[i]->getProperties().set ("channelIndex", shown[i]);
        buttons[i]->setVisible (true);
    }

    layOut();
}

void StyledAudioDeviceSelector::ChannelGridContent::setActiveChannels (const BigInteger& bits)
{
    // Looks bits up by the stored channel number, not by the button's place, so setChannelNames
    // has to run first. A channel beyond the highest set bit reads as off.
    for (auto* button : buttons)
        button->setToggleState (bits[(int) button->getProperties()["channelIndex"]], dontSendNotification);
}

void StyledAudioDeviceSelector::ChannelGridContent::resized()
{
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (buttonBounds (i));
}

void StyledAudioDeviceSelector::ChannelGridContent::layOut()
{
    // An odd last button takes a row of its own: 5 buttons give 3 rows and a height of 3 * 30 - 6
    // = 84, the 6 being the gap below the last row.
    const auto rows = (buttons.size() + 1) / 2;
    setBounds (getX(), getY(), gridWidth, rows > 0 ? rows * rowHeight - 6 : 0);
    // setBounds calls resized only when the size changes. Going from 3 to 4 buttons keeps two rows
    // and the same height, so without this call the new button would have no bounds.
    resized();
}

//==============================================================================
StyledAudioDeviceSelector::StyledAudioDeviceSelector (DeviceOwner& ownerToUse, int maxInputs, int maxOutputs,
                                                      SettingsLookAndFeel* lookAndFeelToUse, PropertySet* settingsToUse,
                                                      const InputLevel& inputLevel)
    : owner (ownerToUse),
      deviceManager (ownerToUse.getManager()),
      maxInputChannels (jmax (0, maxInputs)),
      maxOutputChannels (jmax (1, maxOutputs)),
      lookAndFeel (lookAndFeelToUse),
      settings (settingsToUse),
      inputLevelMeter (deviceManager, inputLevel),
      outputChannelGrid (lookAndFeelToUse, false),
      inputChannelGrid (lookAndFeelToUse, true)
{
    setOpaque (false);
    setLookAndFeel (lookAndFeel);

    for (auto* text : labelTexts)
    {
        auto* label = labels.add (new Label ({}, text));
        label->setInterceptsMouseClicks (false, false);
        label->setColour (Label::textColourId, StandalonePalette::selectorText);
        label->setFont (makeMontserratMediumFont (15.0f));
        label->setJustificationType (Justification::centredLeft);
        addAndMakeVisible (label);
    }

    choiceNote.setInterceptsMouseClicks (false, false);
    choiceNote.setColour (Label::textColourId, StandalonePalette::selectorText);
    choiceNote.setFont (makeMontserratMediumFont (13.0f));
    choiceNote.setJustificationType (Justification::centredLeft);
    // Full scale keeps a long note from being squeezed horizontally to fit.
    choiceNote.setMinimumHorizontalScale (1.0f);
    addChildComponent (choiceNote);

    for (auto* box : { &sampleRateBox, &bufferSizeBox, &outputDeviceBox, &inputDeviceBox, &driverTypeBox })
    {
        styleComboBox (*box, lookAndFeel);
        addAndMakeVisible (box);
    }

    driverTypeBox.onChange = [this] { driverTypeComboChanged(); };
    outputDeviceBox.onChange = [this] { deviceComboChanged (false); };
    inputDeviceBox.onChange = [this] { deviceComboChanged (true); };
    sampleRateBox.onChange = [this] { sampleRateComboChanged(); };
    bufferSizeBox.onChange = [this] { bufferSizeComboChanged(); };

    testButton.setLookAndFeel (lookAndFeel);
    installStandaloneHoverAnimator (testButton);
    testButton.onClick = [this] { deviceManager.playTestSound(); };
    addAndMakeVisible (testButton);

    inputLevelMeter.setLookAndFeel (lookAndFeel);
    addAndMakeVisible (inputLevelMeter);

    for (auto* viewport : { &outputChannelViewport, &inputChannelViewport })
    {
        viewport->setScrollBarsShown (true, false);
        viewport->setLookAndFeel (lookAndFeel);
        addAndMakeVisible (viewport);
    }

    // The grids are members of this component, so the viewports must not delete them.
    outputChannelViewport.setViewedComponent (&outputChannelGrid, false);
    inputChannelViewport.setViewedComponent (&inputChannelGrid, false);

    for (auto* grid : { &outputChannelGrid, &inputChannelGrid })
        grid->onChannelToggled = [this] (int channel, bool isInput) { channelToggled (channel, isInput); };

    // Registered once the controls are built; the direct call then fills them without waiting for
    // a first change message.
    deviceManager.addChangeListener (this);
    updateAllControls();
    startTimer (lookIntervalMs);
}

StyledAudioDeviceSelector::~StyledAudioDeviceSelector()
{
    // The timer and the change listener are stopped before the children are taken apart, so no
    // refresh reaches a half-dismantled page.
    stopTimer();
    endResetWait();
    cancelNoteProbe();
    setChoiceOpening ({});
    deviceManager.removeChangeListener (this);
    messageBox = nullptr;

    for (auto* viewport : { &outputChannelViewport, &inputChannelViewport })
    {
        // Detached while both still exist; the grid is destroyed as a member, not by the viewport.
        viewport->setViewedComponent (nullptr, false);
        viewport->setLookAndFeel (nullptr);
    }

    for (auto* box : { &sampleRateBox, &bufferSizeBox, &outputDeviceBox, &inputDeviceBox, &driverTypeBox })
        box->setLookAndFeel (nullptr);

    testButton.setLookAndFeel (nullptr);
    inputLevelMeter.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
void StyledAudioDeviceSelector::resized()
{
    const auto w = getWidth();

    for (int i = 0; i < labels.size(); ++i)
        labels[i]->setBounds (16, labelRows[i], 132, 32);

    // Below the output channels label, from y = 136 + 32 = 168, and ending at x = 152, clear of
    // the frame that starts at 160.
    askingArea = { 16, labelRows[outputChannelsLabel] + 32, 136, 40 };

    // The two boxes share the first row: at a width of 612 the rate box ends at 420 and the driver
    // box starts at 428. Below 472 the rate box stops shrinking at 120.
    if (driverTypeBox.isVisible())
    {
        sampleRateBox.setBounds (160, 16, jmax (w - 352, 120), 32);
        driverTypeBox.setBounds (w - 184, 16, 168, 32);
    }
    else
    {
        sampleRateBox.setBounds (160, 16, w - 176, 32);
        driverTypeBox.setBounds ({});
    }

    bufferSizeBox.setBounds (160, 56, w - 176, 32);
    outputDeviceBox.setBounds (160, 96, jmax (w - 282, 120), 32);
    testButton.setBounds (w - 94, 96, 78, 32);
    outputFrame = { 160, 136, 436, 144 };
    // Inset by 8 on each side of the frame, so the scrolled buttons never touch its line.
    outputChannelViewport.setBounds (168, 144, 420, 128);
    inputDeviceBox.setBounds (160, 288, jmax (w - 314, 120), 32);
    inputLevelMeter.setBounds (w - 126, 292, 110, 24);
    inputFrame = { 160, 328, 436, 144 };
    inputChannelViewport.setBounds (168, 336, 420, 128);
    choiceNote.setBounds (160, 474, w - 176, 20);
}

void StyledAudioDeviceSelector::paint (Graphics& g)
{
    g.setColour (StandalonePalette::selectorText.withAlpha ((uint8) 0x80));

    // A frame shows only behind a grid that has channels.
    for (const auto& [frame, viewport] : { std::pair { outputFrame, &outputChannelViewport }, std::pair { inputFrame, &inputChannelViewport } })
        if (viewport->isVisible() && frame.getWidth() > 0 && frame.getHeight() > 0)
            g.drawRoundedRectangle (frame.toFloat().reduced (0.5f), 8.0f, 1.0f);

    if (askingJackServer && playsJack())
    {
        g.setColour (StandalonePalette::selectorText);
        g.setFont (makeMontserratMediumFont (13.0f));
        g.drawFittedText (askingJackServerText, askingArea, Justification::topLeft, 2);
    }
}

//==============================================================================
void StyledAudioDeviceSelector::changeListenerCallback (ChangeBroadcaster*)
{
    // Changes announced while a setup is being applied are passed over here, as the state may
    // still be halfway between two setups.
    if (! isApplyingSetup)
        updateAllControls();
}

void StyledAudioDeviceSelector::updateAllControls()
{
    // A refresh can itself set off changes, through the scan or the device rules; one that comes
    // back in here returns at once. The setter below restores the flag on whichever way the
    // function is left.
    if (isRefreshing)
        return;

    const ScopedValueSetter<bool> refreshing (isRefreshing, true);

    // The device names read further down come from this scan, so it has to come first.
    if (auto* type = deviceManager.getCurrentDeviceTypeObject())
        type->scanForDevices();

    // A failed open sends the device manager's change message, which brings this refresh back:
    // the same device on the same list is not tried again until the user acts or the list changes.
    if (deviceManager.getCurrentAudioDevice() != nullptr || listWithoutDevice != getDeviceList())
        enforceDeviceRules();

    // The rules may have opened, closed or swapped the device, so the controls are read from the
    // device manager only from here on.
    askJackServer();
    updateChannelGrids();
    updateDeviceCombo (outputDeviceBox, false);
    updateDeviceCombo (inputDeviceBox, true);
    updateDriverTypeCombo();
    updateSampleRateCombo();
    updateBufferSizeCombo();

    const auto deviceOpen = deviceManager.getCurrentAudioDevice() != nullptr;
    // Rate, buffer size and test sound need an open device. The device and driver boxes below
    // depend on their lists instead, so that a device can still be chosen when none is open.
    sampleRateBox.setEnabled (deviceOpen);
    bufferSizeBox.setEnabled (deviceOpen);
    testButton.setEnabled (deviceOpen);

    for (auto* box : { &outputDeviceBox, &inputDeviceBox, &driverTypeBox })
        box->setEnabled (box->getNumItems() > 0);

    setSize (defaultWidth, defaultHeight);
    // Called outright because setSize does nothing at an unchanged size, while the driver box may
    // just have become visible and needs its share of the first row.
    resized();
    repaint();
    noteLateOpenFailure();
    showOpenFailure();
    showStoppedDevice();
}

StyledAudioDeviceSelector::DeviceList StyledAudioDeviceSelector::getDeviceList() const
{
    // Driver type, output names and input names together: a difference in one of them makes the
    // list count as changed, and lets updateAllControls try the rules again with no device open.
    return { deviceManager.getCurrentAudioDeviceType(), getDeviceNames (false), getDeviceNames (true) };
}

bool StyledAudioDeviceSelector::playsJack() const
{
    // Goes by the open device, not the chosen driver type: with JACK chosen but nothing open this
    // is false.
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->getTypeName() == "JACK";
}

void StyledAudioDeviceSelector::askJackServer()
{
    // The grids hide a JACK client's MIDI ports, which only the server's ports tell: the page
    // shows what it knows, and the answer, however late, draws them again.
    if (! playsJack() || std::exchange (askingJackServer, true))
        return;

    // The pointer turns null if the page is deleted before the answer comes. The answer itself is
    // not used, since rebuildChannelGrids fetches the ports.
    JackServerRead::getDefault().ask ([page = Component::SafePointer<StyledAudioDeviceSelector> (this)] (const JackServerRead::Answer&)
    {
        if (page == nullptr)
            return;

        // Cleared first, so that the repaint drops the waiting text and the next refresh may ask
        // again. Only the grids are updated: a full refresh from here would ask once more, and so
        // go round without end.
        page->askingJackServer = false;
        page->updateChannelGrids();
        page->repaint();
    });
}

void StyledAudioDeviceSelector::updateChannelGrids()
{
    // Rebuilt before the ticks are set, because setActiveChannels relies on the channel numbers
    // stored in the buttons.
    rebuildChannelGrids();

    const auto setup = deviceManager.getAudioDeviceSetup();
    outputChannelGrid.setActiveChannels (setup.outputChannels);
    inputChannelGrid.setActiveChannels (setup.inputChannels);

    // Counts buttons after MIDI channels are hidden, so a side with nothing but MIDI ports loses
    // its grid, label and frame.
    const auto hasOutputs = outputChannelGrid.getNumButtons() > 0;
    const auto hasInputs = inputChannelGrid.getNumButtons() > 0;
    outputChannelViewport.setVisible (hasOutputs);
    labels[outputChannelsLabel]->setVisible (hasOutputs);
    inputChannelViewport.setVisible (hasInputs);
    labels[inputChannelLabel]->setVisible (hasInputs);
}

void StyledAudioDeviceSelector::rebuildChannelGrids()
{
    StringArray outputs, inputs;
    BigInteger midiOutputs, midiInputs;

    // With no device the lists stay empty, which empties both grids.
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        outputs = device->getOutputChannelNames();
        inputs = device->getInputChannelNames();

        if (device->getTypeName() == "JACK")
        {
            const auto setup = deviceManager.getAudioDeviceSetup();
            // These may be ports from before the pending answer; once it arrives, askJackServer
            // has the grids rebuilt.
            const auto ports = getLastJackPorts();
            midiOutputs = findJackMidiChannels (ports, setup.outputDeviceName, false);
            midiInputs = findJackMidiChannels (ports, setup.inputDeviceName, true);
        }
    }

    outputChannelGrid.setChannelNames (outputs, midiOutputs);
    inputChannelGrid.setChannelNames (inputs, midiInputs);
}

StringArray StyledAudioDeviceSelector::getDeviceNames (bool isInput) const
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return {};

    // Where a type does not separate inputs from outputs, both boxes get the same list.
    return type->getDeviceNames (isInput && type->hasSeparateInputsAndOutputs());
}

StringArray StyledAudioDeviceSelector::getDriverTypeNames() const
{
    StringArray names;

    // A name shared by two types is listed once, so a name's position can serve as its id in the
    // driver box.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        names.addIfNotAlreadyThere (type->getTypeName());

    return names;
}

void StyledAudioDeviceSelector::updateDeviceCombo (ComboBox& box, bool isInput)
{
    box.clear (dontSendNotification);
    const auto names = getDeviceNames (isInput);

    // Ids are the list position plus one, because 0 means no selection. Empty names are skipped
    // without renumbering: "A", "", "B" get ids 1 and 3, which still match the lookup at the end.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            box.addItem (names[i], i + 1);

    // Under JACK with no source to listen to, the rules leave the input empty: the box says so. A
    // saved device that does not play is named, as not playing: it may be missing, or there and
    // still opening.
    const auto chosen = readChosenDevice (readDriverSetup (settings, deviceManager.getCurrentAudioDeviceType()).get());
    const auto missing = isInput ? chosen.input : chosen.output;
    const auto setup = deviceManager.getAudioDeviceSetup();
    auto* type = deviceManager.getCurrentDeviceTypeObject();
    // A type without separate inputs keeps its one device under the output name, so the input box
    // shows that name too.
    const auto useInputName = isInput && (type == nullptr || type->hasSeparateInputsAndOutputs());
    const auto current = useInputName ? setup.inputDeviceName : setup.outputDeviceName;

    // One that stopped (pulled out, hung) is not shown as if it were in use: it is named so.
    const auto stopped = deviceGone && current.isNotEmpty();
    // The first case that holds wins: an empty list, then a stopped device, then a saved one not
    // playing. The text appears only while nothing is selected.
    box.setTextWhenNothingSelected (names.isEmpty() ? "No device"
                                    : stopped ? current + " (stopped)"
                                    : missing.isNotEmpty() ? missing + " (not playing)"
                                    : (isInput ? "No input" : ""));
    box.setTextWhenNoChoicesAvailable ("No device");
    // A stopped device is deselected even if still listed, so that its text shows. A name not in
    // the list gives -1 + 1 = 0, with the same effect.
    selectIdQuietly (box, stopped ? 0 : names.indexOf (current) + 1);
}

void StyledAudioDeviceSelector::updateDriverTypeCombo()
{
    driverTypeBox.clear (dontSendNotification);
    driverTypeBox.setTextWhenNothingSelected ("Driver");
    const auto names = getDriverTypeNames();

    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            driverTypeBox.addItem (names[i], i + 1);

    // A type missing from the list gives 0, and the box reads "Driver".
    selectIdQuietly (driverTypeBox, names.indexOf (deviceManager.getCurrentAudioDeviceType()) + 1);
    driverTypeBox.setVisible (true);
}

void StyledAudioDeviceSelector::updateSampleRateCombo()
{
    sampleRateBox.clear (dontSendNotification);
    sampleRateBox.setTextWhenNothingSelected ("No sample rates");
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return;

    // The rounded rate is both id and label, so 44100.0 becomes id 44100. One that rounds to 0 is
    // left out, as 0 cannot be an item's id.
    for (auto rate : device->getAvailableSampleRates())
        if (const auto id = roundToInt (rate); id != 0)
            sampleRateBox.addItem (String (id) + " Hz", id);

    // Rounded the same way as the items, or the current rate would not find its entry.
    selectIdQuietly (sampleRateBox, roundToInt (device->getCurrentSampleRate()));
}

void StyledAudioDeviceSelector::updateBufferSizeCombo()
{
    bufferSizeBox.clear (dontSendNotification);
    bufferSizeBox.setTextWhenNothingSelected ("No buffer sizes");
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return;

    const auto sizes = getStandardBufferSizes (device->getAvailableBufferSizes());

    for (auto size : sizes)
        bufferSizeBox.addItem (String (size) + " samples", size);

    const auto current = device->getCurrentBufferSizeSamples();
    // The driver may run at a size the list does not offer. If that is 441, nothing is selected
    // and the box reads "Current driver buffer: 441 samples".
    selectIdQuietly (bufferSizeBox, sizes.contains (current) ? current : 0);

    if (current > 0)
        bufferSizeBox.setTextWhenNothingSelected ("Current driver buffer: " + String (current) + " samples");
}
} // namespace juce::gravlok_standalone
