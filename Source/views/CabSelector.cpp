/*
 * Selects the impulse response of one cabinet, which is either a factory one, named by the index
 * parameter, or an entry of the processor's user list. Factory choices are made by setting the
 * combo box id, which the attachment carries to the parameter; user choices go straight to the
 * processor and appear only as text on the combo box, with no item behind them. New user files
 * pass through the chooser, the candidate check and the scanner before they replace the list and
 * one of them is selected.
 */
#include "views/CabSelector.h"

#include "engine/FactoryCabs.h"
#include "processor/GravlokAudioProcessor.h"
#include "ui/AnimationRegistries.h"
#include "ui/CollapseWhitespace.h"
#include "ui/MessagePresenter.h"
#include "ui/SharedMenu.h"
#include "views/CabChoices.h"
#include "views/CabSelectorLookAndFeel.h"
#include "views/UserIRScanner.h"

/** The combo box never opens its own list: a press flashes the selector and opens the shared menu. */
class CabSelector::CabComboBox : public juce::ComboBox
{
public:
    explicit CabComboBox (CabSelector& ownerToUse) : owner (ownerToUse) {}

    void mouseDown (const juce::MouseEvent&) override
    {
        // The base class is not called, because its mouseDown would open the combo box's own list.
        owner.startFlash();
        owner.showPopupMenu();
    }

    // The base version can open the list as well, so only a repaint is done here.
    void mouseUp (const juce::MouseEvent&) override { repaint(); }

private:
    CabSelector& owner;
};

//==============================================================================
CabSelector::CabSelector (GravlokAudioProcessor& p, const juce::String& id, const juce::String& titleToUse)
    : processor (p), parameterID (id), comboBox (std::make_unique<CabComboBox> (*this)),
      scanner (std::make_unique<UserIRScanner> (p)), title (titleToUse),
      slot (id == "cab2Index" ? 2 : 1)
{
    lookAndFeel = std::make_unique<CabSelectorLookAndFeel> (*this);

    const auto& cabs = getFactoryCabs();

    // The id is the position in the factory list plus one, so an unnamed cabinet leaves a gap
    // instead of shifting the ids after it.
    for (size_t i = 0; i < cabs.size(); ++i)
        if (cabs[i].name.isNotEmpty())
            comboBox->addItem (cabs[i].name, (int) i + 1);

    // Matches factoryCabCount, which reports at least 1: id 1 exists even with an empty factory
    // list.
    if (cabs.empty())
        comboBox->addItem ("Orv Cab 1", 1);

    comboBox->setColour (juce::ComboBox::textColourId, juce::Colours::transparentBlack);
    comboBox->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    comboBox->setWantsKeyboardFocus (false);
    comboBox->setLookAndFeel (lookAndFeel.get());
    addAndMakeVisible (*comboBox);
    registerHover (comboBox.get(), true);

    // Created after the items, because the attachment spreads the parameter's range over the items
    // present.
    if (auto* parameter = processor.parameters.getParameter (parameterID))
        attachment = std::make_unique<juce::ComboBoxParameterAttachment> (*parameter, *comboBox);

    for (auto* arrow : { &previousButton, &nextButton })
    {
        arrow->setLookAndFeel (lookAndFeel.get());
        registerHover (arrow, false);
        addAndMakeVisible (*arrow);
    }

    // Must follow the attachment, whose initial update selects the parameter's factory item and
    // would otherwise replace the text of a user cabinet.
    syncFromProcessor();

    previousButton.onClick = [this] { selectPrevious(); };
    nextButton.onClick = [this] { selectNext(); };
    scanner->onProgress = [this] (int fileNumber, int fileCount) { setScanProgress (fileNumber, fileCount); };
    scanner->onFinished = [this] (UserIRScan::Result result) { onScanFinished (std::move (result)); };
}

CabSelector::~CabSelector()
{
    // Done while the combo box and arrows still exist, since a dismissal can lead to
    // onPopupDismissed, which uses them.
    if (menuOpen)
        orvane::presets::dismissSharedMenu();

    menuOpen = false;
    fileChooser.reset();
    previousButton.onClick = nullptr;
    nextButton.onClick = nullptr;

    // The look-and-feel belongs to this object, so the three components let go of it before it is
    // destroyed.
    for (juce::Component* c : { (juce::Component*) comboBox.get(), (juce::Component*) &previousButton, (juce::Component*) &nextButton })
        c->setLookAndFeel (nullptr);

    cancelScan();
    scanner.reset();
    // The attachment refers to the combo box and is therefore removed while the box is still
    // there.
    attachment.reset();
}

juce::ComboBox& CabSelector::getComboBox() noexcept { return *comboBox; }

int CabSelector::factoryCabCount()
{
    return juce::jmax (1, (int) getFactoryCabs().size());
}

int CabSelector::parameterFactoryIndex() const
{
    // The raw value is in the parameter's own range, not 0 to 1, so rounding it gives the cabinet
    // number directly.
    if (const auto* raw = processor.parameters.getRawParameterValue (parameterID))
        return juce::roundToInt (raw->load());

    return comboBox->getSelectedId();
}

juce::String CabSelector::userText (int index) const
{
    const auto names = processor.getUserIRNames();

    if (index >= 1 && index <= names.size())
        return "User: " + collapseWhitespace (names[index - 1]);

    return "User cabs";
}

//==============================================================================
void CabSelector::syncFromProcessor()
{
    const auto index = processor.getUserIRIndexForCab (slot);

    // User indices are 1-based; 0 or an index past the end of the list means the slot shows a
    // factory cabinet.
    if (index >= 1 && index <= processor.getUserIRNames().size())
    {
        source = user;
        userIndex = index;
        comboBox->setText (userText (index), juce::dontSendNotification);
        return;
    }

    source = factory;
    auto id = parameterFactoryIndex();

    // The fallback is still limited below: with only 5 factory cabinets, slot 2's 7 becomes 5.
    if (id < 1 || id > (int) getFactoryCabs().size())
        id = slot == 1 ? 1 : 7;

    // Clearing the text also resets the selected id to 0, so the next line counts as a change and
    // notifies even if the same id was selected before.
    comboBox->setText ({}, juce::dontSendNotification);
    comboBox->setSelectedId (juce::jlimit (1, factoryCabCount(), id), juce::sendNotificationSync);
}

void CabSelector::selectFactoryCab (int id)
{
    // Read before the clear so that the report below is sent only if a user cabinet was really
    // replaced.
    const auto previous = processor.getUserIRIndexForCab (slot);
    processor.clearUserIRForCab (slot);

    // A factory cabinet's own change reaches the host as the index parameter's gesture.
    if (previous != 0)
        processor.reportPlayerChange();

    source = factory;
    comboBox->setText ({}, juce::dontSendNotification);
    comboBox->setSelectedId (id, juce::sendNotificationSync);
}

void CabSelector::selectUserCab (int index)
{
    source = user;
    // Only the lower bound is enforced here; setSource limits the index to the list's size before
    // it calls.
    userIndex = juce::jmax (1, index);
    const auto previous = processor.getUserIRIndexForCab (slot);
    processor.selectUserIRForCab (slot, userIndex);

    // Choosing the current entry again is passed to the processor but not reported as a change.
    if (previous != userIndex)
        processor.reportPlayerChange();

    // Sent without notification, so the attachment leaves the index parameter alone; it keeps
    // naming the last factory cabinet, to which setSource can return.
    comboBox->setText (userText (userIndex), juce::dontSendNotification);
    repaint();
}

void CabSelector::setSource (int newSource)
{
    const auto count = processor.getUserIRNames().size();

    // A request for the user source with an empty list falls through to the factory cabinet.
    if (newSource == user && count > 0)
    {
        selectUserCab (juce::jlimit (1, count, userIndex));
        return;
    }

    // Back to the factory response the cabinet-index parameter still names.
    selectFactoryCab (juce::jlimit (1, factoryCabCount(), parameterFactoryIndex()));
}

int CabSelector::getSelectedNumber() const
{
    if (source == user)
        return juce::jmax (1, userIndex);

    // While no item is selected the id is 0, which is reported as 1.
    return juce::jlimit (1, factoryCabCount(), comboBox->getSelectedId());
}

void CabSelector::selectNext()     { step (true); }
void CabSelector::selectPrevious() { step (false); }

void CabSelector::step (bool forward)
{
    startFlash();
    const auto move = forward ? &CabChoices::nextNumber : &CabChoices::previousNumber;

    if (source == user)
    {
        // With an empty user list the arrow only flashes. Otherwise both directions wrap: in a
        // list of 4, next from 4 gives 1 and previous from 1 gives 4.
        if (const auto count = processor.getUserIRNames().size(); count > 0)
            selectUserCab (move (userIndex, count));
        return;
    }

    comboBox->setSelectedId (move (comboBox->getSelectedId(), factoryCabCount()), juce::sendNotificationSync);
}

// When the index parameter changes while a user cabinet is shown, the attachment selects a factory
// item and its name replaces the user text. A nonzero id reveals this, and setting the text again
// brings the id back to 0.
void CabSelector::keepUserTextShown()
{
    if (source == user && comboBox->getSelectedId() != 0)
        comboBox->setText (userText (userIndex), juce::dontSendNotification);
}

void CabSelector::followNewUserList (const juce::StringArray& previousPaths)
{
    if (source != user)
        return;

    // The selection is followed by path, not by number: if old entry 2 is now the fifth path,
    // indexOf gives 4 and entry 5 is selected. A path that is gone sends the selector back to its
    // factory cabinet.
    const auto previous = userIndex >= 1 && userIndex <= previousPaths.size() ? previousPaths[userIndex - 1] : juce::String();
    const auto found = previous.isNotEmpty() ? processor.getUserIRPaths().indexOf (previous) : -1;

    if (found >= 0)
        selectUserCab (found + 1);
    else
        setSource (factory);
}

//==============================================================================
void CabSelector::startFlash()
{
    // A start time of 0 stands for no flash, which is what isFlashing and paintOverChildren test
    // for.
    flashStart = readAnimationClock();
    repaint();
}

bool CabSelector::isFlashing (juce::uint32 nowMs) const
{
    // The unsigned difference stays correct when the millisecond counter wraps round to 0.
    return flashStart != 0 && nowMs - flashStart < 350;
}

void CabSelector::paintOverChildren (juce::Graphics& g)
{
    if (flashStart == 0)
        return;

    const auto elapsed = (float) (readAnimationClock() - flashStart);

    if (elapsed >= 350.0f)
    {
        flashStart = 0;
        return;
    }

    // Rises for 50 ms and falls for 300 ms. At 25 ms and again at 200 ms the envelope is 0.5,
    // which gives an opacity of 0.2 and an alpha of 51; the peak is 0.4.
    const auto envelope = elapsed < 50.0f ? elapsed / 50.0f : 1.0f - (elapsed - 50.0f) / 300.0f;
    const auto opacity = juce::jlimit (0.0f, 1.0f, envelope) * 0.4f;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) juce::roundToInt (opacity * 255.0f)));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
}

void CabSelector::resized()
{
    // The widths are fixed at 32 + 320 + 32 = 384 pixels; only the height follows the component.
    const auto h = getHeight();
    previousButton.setBounds (0, 0, 32, h);
    comboBox->setBounds (32, 0, 320, h);
    nextButton.setBounds (352, 0, 32, h);
}

//==============================================================================
orvane::presets::SharedMenuRequest CabSelector::buildMenuRequest()
{
    using orvane::presets::SharedMenuItem;

    auto* top = getTopLevelComponent();
    orvane::presets::SharedMenuRequest request;
    request.parent = top;

    auto area = top->getLocalArea (comboBox.get(), comboBox->getLocalBounds());
    // Moves the menu towards the middle of the window: in one 1000 pixels wide, a box centred at
    // 300 shifts right by 22 and one centred at 700 shifts left by 24.
    area.translate (area.getCentreX() < top->getWidth() / 2 ? 22 : -24, 0);
    request.area = area;

    // The menu's actions may run after this selector is deleted, so each one looks it up through a
    // weak reference and does nothing if it is gone.
    juce::WeakReference<CabSelector> weak (this);
    const auto withSelector = [weak] (std::function<void (CabSelector&)> action)
    {
        return [weak, action]
        {
            if (auto* selector = weak.get())
                action (*selector);
        };
    };

    request.onDismiss = withSelector ([] (CabSelector& s) { s.onPopupDismissed(); });

    auto& items = request.items;
    items.push_back ({ "Select User IRs", false, false, true, withSelector ([] (CabSelector& s) { s.chooseUserIRs(); }) });
    items.push_back ({ "Reload Factory IRs", false, false, source == user, withSelector ([] (CabSelector& s)
                     {
                         s.clearScanProgress();
                         s.setSource (factory);
                     }) });
    // The two commands and this separator are the three rows menuInitialRow allows for: entry 1 is
    // row 3. A row added or removed here needs the same change there.
    items.push_back ({ {}, false, true, true, {} });

    int ticked = 1;

    if (source == user)
    {
        const auto names = processor.getUserIRNames();
        // If the list is empty, a userIndex of 1 or more gives 0, so no entry is ticked and the
        // menu opens at the top.
        ticked = userIndex < 1 ? 1 : juce::jmin (userIndex, names.size());

        for (int i = 1; i <= names.size(); ++i)
            items.push_back ({ names[i - 1], i == ticked, false, true, withSelector ([i] (CabSelector& s)
                             {
                                 s.selectUserCab (i);
                                 s.startFlash();
                             }) });
    }
    else
    {
        const auto& cabs = getFactoryCabs();
        const auto count = factoryCabCount();
        const auto id = comboBox->getSelectedId();
        ticked = id <= 0 ? 1 : juce::jlimit (1, count, id);

        for (int i = 1; i <= count; ++i)
            items.push_back ({ cabs.empty() ? juce::String ("Orv Cab 1") : cabs[(size_t) i - 1].name, i == ticked, false, true,
                               withSelector ([i] (CabSelector& s)
                               {
                                   s.selectFactoryCab (i);
                                   s.startFlash();
                               }) });
    }

    request.initialRow = CabChoices::menuInitialRow (ticked);
    return request;
}

void CabSelector::showPopupMenu()
{
    // A second press while the menu is open must not build another request.
    if (menuOpen)
        return;

    auto request = buildMenuRequest();
    menuOpen = true;

    // Keeps all three parts in their hover look while the menu is open, wherever the mouse is.
    // onPopupDismissed has to release the same three.
    for (juce::Component* c : { (juce::Component*) comboBox.get(), (juce::Component*) &previousButton, (juce::Component*) &nextButton })
        setHoverForced (c, true);

    repaint();
    orvane::presets::showSharedMenu (std::move (request));
}

void CabSelector::onPopupDismissed()
{
    menuOpen = false;

    for (juce::Component* c : { (juce::Component*) comboBox.get(), (juce::Component*) &previousButton, (juce::Component*) &nextButton })
        setHoverForced (c, false);

    repaint();
}

//==============================================================================
void CabSelector::setScanProgress (int fileNumber, int fileCount)
{
    scanProgressShown = true;
    scanFileNumber = fileNumber;
    scanFileCount = fileCount;
    repaint();
}

void CabSelector::clearScanProgress()
{
    scanProgressShown = false;
    scanFileNumber = scanFileCount = 0;
    repaint();
}

void CabSelector::showUserIRError (const juce::String& message)
{
    // Without a presenter among the parents the message is dropped.
    if (auto* presenter = findParentComponentOfClass<MessagePresenter>())
        presenter->showMessage ("User IRs", message, {});
}

//==============================================================================
void CabSelector::chooseUserIRs()
{
    // A running scan ends as soon as the chooser opens, even if the user then picks nothing.
    cancelScan();

    // The framework's own chooser: the native one on Linux cannot take files and folders at once.
    fileChooser = std::make_unique<juce::FileChooser> ("Select IR files or a folder (.wav/.aif/.aiff)", juce::File(),
                                                       "*.wav;*.aif;*.aiff", false);

    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::canSelectDirectories | juce::FileBrowserComponent::canSelectMultipleItems;

    // The chooser answers later, when the selector may be gone. It is held in a member because it
    // has to live until then.
    juce::WeakReference<CabSelector> weak (this);
    fileChooser->launchAsync (flags, [weak] (const juce::FileChooser& chooser)
    {
        if (auto* selector = weak.get())
            selector->onFilesChosen (chooser.getResults());
    });
}

void CabSelector::onFilesChosen (const juce::Array<juce::File>& chosen)
{
    // An empty result means the chooser was cancelled; the current list and selection stay as they
    // are.
    if (chosen.isEmpty())
    {
        fileChooser.reset();
        return;
    }

    const auto candidates = UserIRScan::collectCandidates (chosen, scanLimits);

    if (candidates.files.isEmpty())
    {
        fileChooser.reset();

        // An empty message means there is nothing to tell the user, so no box appears.
        if (const auto message = UserIRScan::messageForNoCandidates (candidates, processor.getName()); message.isNotEmpty())
            showUserIRError (message);
        return;
    }

    cancelScan();
    scanner->start (UserIRScan::makeJob (candidates, scanLimits));
}

void CabSelector::onScanFinished (UserIRScan::Result result)
{
    // Message and count are taken first, because result.entries is moved into the processor below.
    const auto message = UserIRScan::messageForResult (result, processor.getName());
    const auto count = (int) result.entries.irs.size();

    if (count > 0)
    {
        // Copied before setUserIRs replaces the list: onUserListPublished passes on the old paths,
        // the form in which followNewUserList looks up its former entry.
        const auto previousPaths = processor.getUserIRPaths();
        // Set before setSource, which selects whatever userIndex names. A preferred index of 0
        // becomes 1.
        userIndex = juce::jlimit (1, count, result.preferredIndex);
        processor.setUserIRs (std::move (result.entries));
        processor.reportPlayerChange();
        setSource (user);

        if (onUserListPublished)
            onUserListPublished (previousPaths);
    }

    // Also reached when the scan found nothing usable; the old list then stays and only the
    // progress and the chooser are cleared.
    clearScanProgress();
    fileChooser.reset();

    if (message.isNotEmpty())
        showUserIRError (message);
}

void CabSelector::cancelScan()
{
    if (scanner != nullptr)
        scanner->cancel();
}
