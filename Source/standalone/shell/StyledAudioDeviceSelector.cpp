#include "standalone/shell/StyledAudioDeviceSelector.h"

#include "standalone/audio/StandaloneDeviceRules.h"
#include "standalone/look/HoverAnimators.h"
#include "standalone/look/SettingsLookAndFeel.h"
#include "standalone/look/StandalonePalette.h"
#include "ui/SharedFonts.h"

namespace juce::gravlok_standalone
{
namespace
{
const char* const labelTexts[] = { "Sample rate", "Audio buffer size", "Output", "Output channels", "Input", "Input channel" };
enum LabelIndex { sampleRateLabel, bufferSizeLabel, outputLabel, outputChannelsLabel, inputLabel, inputChannelLabel };
constexpr int labelRows[] = { 16, 56, 96, 136, 288, 328 };

constexpr int rowHeight = 30, buttonWidth = 144, buttonHeight = 24, secondColumnX = 201, gridWidth = 396;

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
    return { index % 2 == 0 ? 0 : secondColumnX, (index / 2) * rowHeight, buttonWidth, buttonHeight };
}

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
        button->setClickingTogglesState (false);
        installStandaloneHoverAnimator (*button);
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
    const auto rows = (buttons.size() + 1) / 2;
    setBounds (getX(), getY(), gridWidth, rows > 0 ? rows * rowHeight - 6 : 0);
    resized();
}

//==============================================================================
StyledAudioDeviceSelector::StyledAudioDeviceSelector (AudioDeviceManager& manager, int maxInputs, int maxOutputs,
                                                      SettingsLookAndFeel* lookAndFeelToUse, PropertySet* settingsToUse,
                                                      const InputLevel& inputLevel)
    : deviceManager (manager),
      maxInputChannels (jmax (0, maxInputs)),
      maxOutputChannels (jmax (1, maxOutputs)),
      lookAndFeel (lookAndFeelToUse),
      settings (settingsToUse),
      inputLevelMeter (manager, inputLevel),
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

    outputChannelViewport.setViewedComponent (&outputChannelGrid, false);
    inputChannelViewport.setViewedComponent (&inputChannelGrid, false);

    for (auto* grid : { &outputChannelGrid, &inputChannelGrid })
        grid->onChannelToggled = [this] (int channel, bool isInput) { channelToggled (channel, isInput); };

    deviceManager.addChangeListener (this);
    updateAllControls();
}

StyledAudioDeviceSelector::~StyledAudioDeviceSelector()
{
    deviceManager.removeChangeListener (this);
    messageBox = nullptr;

    for (auto* viewport : { &outputChannelViewport, &inputChannelViewport })
    {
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
    outputChannelViewport.setBounds (168, 144, 420, 128);
    inputDeviceBox.setBounds (160, 288, jmax (w - 314, 120), 32);
    inputLevelMeter.setBounds (w - 126, 292, 110, 24);
    inputFrame = { 160, 328, 436, 144 };
    inputChannelViewport.setBounds (168, 336, 420, 128);
}

void StyledAudioDeviceSelector::paint (Graphics& g)
{
    g.setColour (StandalonePalette::selectorText.withAlpha ((uint8) 0x80));

    // A frame shows only behind a grid that has channels.
    for (const auto& [frame, viewport] : { std::pair { outputFrame, &outputChannelViewport }, std::pair { inputFrame, &inputChannelViewport } })
        if (viewport->isVisible() && frame.getWidth() > 0 && frame.getHeight() > 0)
            g.drawRoundedRectangle (frame.toFloat().reduced (0.5f), 8.0f, 1.0f);
}

//==============================================================================
void StyledAudioDeviceSelector::changeListenerCallback (ChangeBroadcaster*)
{
    if (! isApplyingSetup)
        updateAllControls();
}

void StyledAudioDeviceSelector::updateAllControls()
{
    if (isRefreshing)
        return;

    const ScopedValueSetter<bool> refreshing (isRefreshing, true);

    if (auto* type = deviceManager.getCurrentDeviceTypeObject())
        type->scanForDevices();

    // A failed open sends the device manager's change message, which brings this refresh back:
    // the same device on the same list is not tried again until the user acts or the list changes.
    if (deviceManager.getCurrentAudioDevice() != nullptr || listWithoutDevice != getDeviceList())
        enforceDeviceRules();

    rebuildChannelGrids();

    const auto setup = deviceManager.getAudioDeviceSetup();
    outputChannelGrid.setActiveChannels (setup.outputChannels);
    inputChannelGrid.setActiveChannels (setup.inputChannels);

    updateDeviceCombo (outputDeviceBox, false);
    updateDeviceCombo (inputDeviceBox, true);
    updateDriverTypeCombo();
    updateSampleRateCombo();
    updateBufferSizeCombo();

    const auto hasOutputs = outputChannelGrid.getNumButtons() > 0;
    const auto hasInputs = inputChannelGrid.getNumButtons() > 0;
    outputChannelViewport.setVisible (hasOutputs);
    labels[outputChannelsLabel]->setVisible (hasOutputs);
    inputChannelViewport.setVisible (hasInputs);
    labels[inputChannelLabel]->setVisible (hasInputs);

    const auto deviceOpen = deviceManager.getCurrentAudioDevice() != nullptr;
    sampleRateBox.setEnabled (deviceOpen);
    bufferSizeBox.setEnabled (deviceOpen);
    testButton.setEnabled (deviceOpen);

    for (auto* box : { &outputDeviceBox, &inputDeviceBox, &driverTypeBox })
        box->setEnabled (box->getNumItems() > 0);

    setSize (defaultWidth, defaultHeight);
    resized();
    repaint();
    showOpenFailure();
}

StyledAudioDeviceSelector::DeviceList StyledAudioDeviceSelector::getDeviceList() const
{
    return { deviceManager.getCurrentAudioDeviceType(), getDeviceNames (false), getDeviceNames (true) };
}

void StyledAudioDeviceSelector::rebuildChannelGrids()
{
    StringArray outputs, inputs;
    BigInteger midiOutputs, midiInputs;

    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        outputs = device->getOutputChannelNames();
        inputs = device->getInputChannelNames();

        if (device->getTypeName() == "JACK")
        {
            const auto setup = deviceManager.getAudioDeviceSetup();
            const auto ports = listJackPorts();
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

    return type->getDeviceNames (isInput && type->hasSeparateInputsAndOutputs());
}

StringArray StyledAudioDeviceSelector::getDriverTypeNames() const
{
    StringArray names;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
        names.addIfNotAlreadyThere (type->getTypeName());

    return names;
}

void StyledAudioDeviceSelector::updateDeviceCombo (ComboBox& box, bool isInput)
{
    box.clear (dontSendNotification);
    const auto names = getDeviceNames (isInput);

    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            box.addItem (names[i], i + 1);

    // Under JACK with no source to listen to, the rules leave the input empty: the box says so.
    box.setTextWhenNothingSelected (names.isEmpty() ? "No device" : (isInput ? "No input" : ""));
    box.setTextWhenNoChoicesAvailable ("No device");

    const auto setup = deviceManager.getAudioDeviceSetup();
    auto* type = deviceManager.getCurrentDeviceTypeObject();
    const auto useInputName = isInput && (type == nullptr || type->hasSeparateInputsAndOutputs());
    const auto current = useInputName ? setup.inputDeviceName : setup.outputDeviceName;
    selectIdQuietly (box, names.indexOf (current) + 1);
}

void StyledAudioDeviceSelector::updateDriverTypeCombo()
{
    driverTypeBox.clear (dontSendNotification);
    driverTypeBox.setTextWhenNothingSelected ("Driver");
    const auto names = getDriverTypeNames();

    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            driverTypeBox.addItem (names[i], i + 1);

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

    for (auto rate : device->getAvailableSampleRates())
        if (const auto id = roundToInt (rate); id != 0)
            sampleRateBox.addItem (String (id) + " Hz", id);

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
    selectIdQuietly (bufferSizeBox, sizes.contains (current) ? current : 0);

    if (current > 0)
        bufferSizeBox.setTextWhenNothingSelected ("Current driver buffer: " + String (current) + " samples");
}

//==============================================================================
void StyledAudioDeviceSelector::driverTypeComboChanged()
{
    if (isRefreshing)
        return;

    const auto names = getDriverTypeNames();
    const auto name = names[driverTypeBox.getSelectedId() - 1];

    if (name.isEmpty() || name == deviceManager.getCurrentAudioDeviceType())
        return;

    if (settings != nullptr)
    {
        settings->setValue (preferredDriverKey, name);
        settings->removeValue (audioSetupKey);
    }

    const ScopedValueSetter<bool> applying (isApplyingSetup, true);
    listWithoutDevice.reset();
    deviceManager.setCurrentAudioDeviceType (name, true);
    enforceDeviceRules();
    updateAllControls();
}

void StyledAudioDeviceSelector::deviceComboChanged (bool isInput)
{
    if (isRefreshing)
        return;

    auto* type = deviceManager.getCurrentDeviceTypeObject();
    const auto separate = type != nullptr && type->hasSeparateInputsAndOutputs();
    auto setup = deviceManager.getAudioDeviceSetup();
    auto outputName = getDeviceNames (false)[outputDeviceBox.getSelectedId() - 1];
    const auto inputName = getDeviceNames (true)[inputDeviceBox.getSelectedId() - 1];

    if (! separate && isInput)
        outputName = inputName;

    if (outputName.isNotEmpty())
        setup.outputDeviceName = outputName;

    if (! separate)
        setup.inputDeviceName = setup.outputDeviceName;
    else if (inputName.isNotEmpty())
        setup.inputDeviceName = inputName;

    if (! separate)
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    else if (isInput)
        setup.useDefaultInputChannels = true;
    else
        setup.useDefaultOutputChannels = true;

    applySetup (setup);
}

void StyledAudioDeviceSelector::sampleRateComboChanged()
{
    if (isRefreshing || sampleRateBox.getSelectedId() <= 0)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.sampleRate = sampleRateBox.getSelectedId();
    applySetup (setup);
}

void StyledAudioDeviceSelector::bufferSizeComboChanged()
{
    if (isRefreshing || bufferSizeBox.getSelectedId() <= 0)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.bufferSize = bufferSizeBox.getSelectedId();
    applySetup (setup);
}

void StyledAudioDeviceSelector::channelToggled (int channel, bool isInput)
{
    if (isRefreshing)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();

    if (isInput)
    {
        setup.useDefaultInputChannels = false;
        setup.inputChannels.clear();
        setup.inputChannels.setBit (channel);

        if (auto* device = deviceManager.getCurrentAudioDevice())
            if (const auto names = device->getInputChannelNames(); isPositiveAndBelow (channel, names.size()))
                rememberInputChannel (deviceManager, settings, names[channel]);

        applySetup (setup);
        return;
    }

    setup.useDefaultOutputChannels = false;

    if (setup.outputChannels[channel])
    {
        if (setup.outputChannels.countNumberOfSetBits() > 1)
            setup.outputChannels.clearBit (channel);

        applySetup (setup);
    }
    else if (setup.outputChannels.countNumberOfSetBits() < maxOutputChannels)
    {
        setup.outputChannels.setBit (channel);
        applySetup (setup);
    }
}

void StyledAudioDeviceSelector::resetAudioSettings()
{
    if (settings != nullptr)
    {
        settings->removeValue (audioSetupKey);
        settings->removeValue (preferredDriverKey);

        for (const auto& key : settings->getAllProperties().getAllKeys())
            if (key.startsWith (lastInputKeyPrefix))
                settings->removeValue (key);
    }

    listWithoutDevice.reset();

    {
        const ScopedValueSetter<bool> applying (isApplyingSetup, true);
        const auto driver = findLowLatencyDeviceTypeName (deviceManager);
        const auto setup = deviceManager.getAudioDeviceSetup();

        // The driver in use: its device is opened again, so that one that stopped working plays again.
        if (driver == deviceManager.getCurrentAudioDeviceType()
            && (setup.inputDeviceName.isNotEmpty() || setup.outputDeviceName.isNotEmpty()))
        {
            deviceManager.closeAudioDevice();
            deviceManager.restartLastAudioDevice();
        }
        else if (driver.isNotEmpty())
        {
            deviceManager.setCurrentAudioDeviceType (driver, true);
        }
    }

    enforceDeviceRules();
    updateAllControls();
}

//==============================================================================
void StyledAudioDeviceSelector::applySetup (const AudioDeviceManager::AudioDeviceSetup& setup)
{
    const ScopedValueSetter<bool> applying (isApplyingSetup, true);
    listWithoutDevice.reset();

    const auto before = deviceManager.getAudioDeviceSetup();

    if (setup == before)
    {
        updateAllControls();
        return;
    }

    const auto wasOpen = deviceManager.getCurrentAudioDevice() != nullptr;
    const auto onlyInputChanged = setup.inputDeviceName != before.inputDeviceName
                               && setup.outputDeviceName == before.outputDeviceName;
    auto failedDevice = onlyInputChanged ? setup.inputDeviceName : setup.outputDeviceName;
    auto error = deviceManager.setAudioDeviceSetup (setup, true);

    // The ALSA driver opens an output and an input it cannot reach as the other alone, and says
    // nothing: a chosen device without channels did not open either.
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && error.isEmpty())
    {
        const auto withoutChannels = setup.outputDeviceName.isNotEmpty() && device->getOutputChannelNames().isEmpty()
                                       ? setup.outputDeviceName
                                   : setup.inputDeviceName != setup.outputDeviceName && device->getInputChannelNames().isEmpty()
                                       ? setup.inputDeviceName
                                       : String();

        if (withoutChannels.isNotEmpty())
        {
            failedDevice = withoutChannels;
            error = "no channels";
        }
    }

    if (error.isNotEmpty())
    {
        noteOpenFailure (failedDevice, error);

        // Back to what played before, rather than to the driver's default, which may be the same
        // broken device; the rules take the default only when that fails too.
        if (wasOpen)
            deviceManager.setAudioDeviceSetup (before, true);
        else
            deviceManager.closeAudioDevice();
    }
    else
    {
        enforceDeviceRules();
    }

    updateAllControls();
}

void StyledAudioDeviceSelector::enforceDeviceRules()
{
    if (isEnforcingRules)
        return;

    const ScopedValueSetter<bool> enforcing (isEnforcingRules, true);
    const auto before = deviceManager.getAudioDeviceSetup();
    const auto driverBefore = deviceManager.getCurrentAudioDeviceType();

    const auto error = configureStandaloneAudioDevice (deviceManager, settings, maxInputChannels, maxOutputChannels);

    if (error.isEmpty())
        return;

    noteOpenFailure (getDeviceTriedByRules (before, driverBefore), error);

    // A failed open leaves no device: the rules would only try the same one again.
    listWithoutDevice = getDeviceList();
}

String StyledAudioDeviceSelector::getDeviceTriedByRules (const AudioDeviceManager::AudioDeviceSetup& before,
                                                         const String& driverBefore) const
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return {};

    const auto names = type->getDeviceNames (false);

    if (deviceManager.getCurrentAudioDeviceType() == driverBefore && names.contains (before.outputDeviceName))
        return before.outputDeviceName;

    // Without a listed device the rules take the driver's default one.
    const auto index = type->getDefaultDeviceIndex (false);
    return isPositiveAndBelow (index, names.size()) ? names[index] : names[0];
}

void StyledAudioDeviceSelector::noteOpenFailure (const String& device, const String& reason)
{
    if (! openFailure.has_value())
        openFailure = OpenFailure { device, reason };
}

void StyledAudioDeviceSelector::showOpenFailure()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device != nullptr)
        listWithoutDevice.reset();

    if (! openFailure.has_value())
        return;

    const auto failure = *openFailure;
    openFailure.reset();
    showDeviceError (describeOpenFailure (failure.device, failure.reason, device != nullptr ? device->getName() : String()));
}

String StyledAudioDeviceSelector::describeOpenFailure (const String& failedDevice, const String& reason, const String& openDevice)
{
    auto text = failedDevice.isNotEmpty() ? "The audio device \"" + failedDevice + "\" could not be opened."
                                          : String ("The audio device could not be opened.");

    // All the ALSA driver says of a device it cannot reach: it found no channels to open.
    if (reason.trim() == "no channels")
        text << "\nThe driver found no channels on it: the device behind it may be missing, or in use by another program.\n\n";
    else
        text << "\n" << reason.trim() << "\n\n";

    if (openDevice.isEmpty())
        text << "No audio device is open: choose another device or driver.";
    else if (openDevice == failedDevice)
        text << "\"" << openDevice << "\" is open again.";
    else
        text << "Using \"" << openDevice << "\" instead.";

    return text;
}

void StyledAudioDeviceSelector::showDeviceError (const String& text)
{
    if (text.isEmpty())
        return;

    // The page may not be on the screen yet (its first refresh runs as it is built): the box opens
    // once the message that shows the page is done, centred on it.
    MessageManager::callAsync ([safe = SafePointer<StyledAudioDeviceSelector> (this), text]
    {
        if (safe != nullptr)
            safe->openMessageBox (text);
    });
}

void StyledAudioDeviceSelector::openMessageBox (const String& text)
{
    // The framework of this version has no scoped message box: owning the window does the same
    // (a later error replaces, and so closes, an earlier box; the selector's end closes it).
    messageBox = std::make_unique<AlertWindow> ("Error when trying to open audio device!", text, MessageBoxIconType::WarningIcon, this);
    messageBox->addButton ("OK", 1, KeyPress (KeyPress::returnKey), KeyPress (KeyPress::escapeKey));
    messageBox->enterModalState (true, ModalCallbackFunction::create ([safe = SafePointer<StyledAudioDeviceSelector> (this),
                                                                       box = messageBox.get()] (int)
    {
        if (safe != nullptr && safe->messageBox.get() == box)
            MessageManager::callAsync ([safe, box]
            {
                if (safe != nullptr && safe->messageBox.get() == box)
                {
                    safe->messageBox = nullptr;
                    safe->returnKeyboardFocus();
                }
            });
    }), false);
}

void StyledAudioDeviceSelector::returnKeyboardFocus()
{
    // The box took the focus: the page it covered gets it back, so Escape closes the page again.
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (parent->getWantsKeyboardFocus())
        {
            if (parent->isShowing())
                parent->grabKeyboardFocus();

            return;
        }
    }
}
} // namespace juce::gravlok_standalone
