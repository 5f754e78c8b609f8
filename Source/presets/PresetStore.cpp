/*
 * Moves presets between files and the processor's live state. A load does everything that can be
 * refused first, then applies the preset through the same entry point a host uses, puts the
 * session values back, corrects the equaliser switch and the cabinets, and marks the preset clean
 * last. A save works on a copy of the state, strips what does not belong in a preset, adds a fresh
 * user response element and writes the text. The helpers at the top read stored values and carry
 * the session values across a load.
 */
#include "presets/PresetStore.h"

#include "engine/FactoryCabs.h"
#include "presets/PresetKeys.h"
#include "processor/GravlokAudioProcessor.h"
#include "processor/PresetFiles.h"
#include "processor/StateTree.h"
#include "processor/UserIRState.h"

#include <array>
#include <cmath>
#include <optional>

namespace orvane::presets
{

namespace
{
// The bands and corners that movesEqualiser compares with their defaults; the switch "cabEqBypass"
// is looked up separately.
const char* const equaliserIds[] { "cabEqHPF", "eq60", "eq125", "eq250", "eq500", "eq1k", "eq2k", "eq4k", "eq8k", "cabEqLPF" };
// Properties on the root of the state tree. SessionValues holds two slots to match, so another
// name here needs larger arrays there.
const char* const sessionProperties[] { "uiLastTab", "uiShortcutsEnabled" };
// Parameters stored as child entries, found by their id; a save leaves them out.
const char* const panelIds[] { "advancedPanelVisible", "pedalsPanelVisible" };

/** A stored value read as a number; absent for blank or non-numeric text. */
std::optional<double> readNumber (const juce::String& stored)
{
    const auto text = stored.trim();

    // getDoubleValue turns text without a number into 0, which would pass for a real setting. With
    // this test "off" or "nan" counts as absent, while "-3.5" and "1e3" go through.
    if (text.isEmpty() || ! text.containsAnyOf ("0123456789")
        || ! text.containsOnly ("0123456789+-.eE"))
        return std::nullopt;

    const auto value = text.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

/** Whether the document names the equaliser switch with a usable value. */
bool namesEqualiserSwitch (const juce::XmlElement& document)
{
    // Searches the direct children of the file's own XML. An entry with blank text or a value
    // outside 0 to 1, such as "2", does not count as naming the switch.
    for (auto* entry : document.getChildIterator())
        if (entry->getStringAttribute (StateTags::id) == "cabEqBypass")
            if (const auto v = readNumber (entry->getStringAttribute (StateTags::value)); v && *v >= 0.0 && *v <= 1.0)
                return true;

    return false;
}

/** Whether the applied tree moves any equaliser band off its default. */
bool movesEqualiser (const juce::AudioProcessorValueTreeState& state, const juce::ValueTree& tree)
{
    for (const auto* id : equaliserIds)
    {
        auto* parameter = state.getParameter (id);
        const auto entry = tree.getChildWithProperty (StateTags::id, juce::String (id));
        const auto v = entry.isValid() ? readNumber (entry.getProperty (StateTags::value).toString()) : std::nullopt;

        // Both sides are compared in the normalised 0 to 1 range, because getDefaultValue is
        // normalised. The tolerance absorbs float rounding; a missing or unreadable entry counts
        // as not moved.
        if (parameter != nullptr && v
            && std::abs (parameter->convertTo0to1 ((float) *v) - parameter->getDefaultValue()) > 1.0e-6f)
            return true;
    }

    return false;
}

// The begin and end calls must enclose the change so that the host sees one complete edit.
void setAsGesture (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

/** The session values a preset never changes: whether each was there and its value. */
struct SessionValues
{
    std::array<juce::var, 2> values;
    std::array<bool, 2> present {};

    explicit SessionValues (const juce::ValueTree& live)
    {
        for (size_t i = 0; i < values.size(); ++i)
        {
            // Presence is kept apart from the value, since getProperty also returns an empty var
            // for a missing property and putBack has to remove those again.
            present[i] = live.hasProperty (sessionProperties[i]);
            values[i] = live.getProperty (sessionProperties[i]);
        }
    }

    // A ValueTree is a handle to shared data, so taking it by value still edits the live tree. The
    // null undo manager keeps these writes out of any undo history.
    void putBack (juce::ValueTree live) const
    {
        for (size_t i = 0; i < values.size(); ++i)
        {
            if (present[i])
                live.setProperty (sessionProperties[i], values[i], nullptr);
            else
                live.removeProperty (sessionProperties[i], nullptr);
        }
    }
};
} // namespace

//==============================================================================
PresetStore::PresetStore (GravlokAudioProcessor& p) : processor (p) {}

juce::File PresetStore::getPresetRoot() const
{
    return getPresetRootFolder();
}

juce::File PresetStore::getFileForKey (const juce::String& key) const
{
    // The qualified name is needed: inside the class the plain name finds this one-argument member
    // instead of the free function.
    return orvane::presets::getFileForKey (getPresetRoot(), key);
}

bool PresetStore::isInUserFolder (const juce::File& file) const
{
    return orvane::presets::isInUserFolder (getPresetRoot(), file);
}

//==============================================================================
bool PresetStore::loadPreset (const juce::String& key, PresetCabinets* cabinets, const std::function<void()>& onPresetApplied)
{
    juce::MemoryBlock bytes;
    juce::ValueTree tree;
    std::unique_ptr<juce::XmlElement> document, applied;

    try
    {
        const auto file = getFileForKey (key);

        if (! readRegularFile (file, bytes, maxPresetFileBytes) || bytes.isEmpty()
            || ! processor.parsePresetDocument (bytes.getData(), bytes.getSize(), tree))
            return false;

        // The same bytes are read a second time as plain XML, so that namesEqualiserSwitch sees
        // what the file itself says.
        document = readXmlFromBytes (bytes.getData(), bytes.getSize());
        applied = tree.createXml();

        if (document == nullptr || applied == nullptr)
            return false;
    }
    catch (...)
    {
        return false;
    }

    // Nothing has changed so far; from here the load runs to its end.
    auto& state = processor.parameters;
    // Must be taken before setStateInformation, which applies the preset over the live values.
    const SessionValues session (state.state);
    const auto correctEqualiser = movesEqualiser (state, tree) && ! namesEqualiserSwitch (*document);
    const auto irState = readUserIRState (*applied);

    // The host-state path loads the saved user responses within its limits and resolves each
    // cabinet's choice against what loaded.
    juce::MemoryBlock blob;
    // The running oversampling setting replaces whatever the preset holds, so loading a preset
    // keeps the current one.
    applied->setAttribute (StateTags::oversampling, AmpCore::oversamplingName (processor.getOversampling()));
    juce::AudioProcessor::copyXmlToBinary (*applied, blob);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    session.putBack (state.state);

    // A value of 0.5 or more means bypassed. The gesture is skipped when the equaliser is already
    // on.
    if (auto* eqSwitch = state.getParameter ("cabEqBypass"); correctEqualiser && eqSwitch != nullptr && eqSwitch->getValue() >= 0.5f)
        setAsGesture (*eqSwitch, 0.0f);

    if (cabinets != nullptr)
    {
        // At least 1, so that the limits given to jlimit stay in order even with an empty factory
        // list.
        const auto factoryCount = juce::jmax (1, (int) getFactoryCabs().size());

        for (int cab = 1; cab <= 2; ++cab)
        {
            auto* index = state.getParameter (cab == 1 ? "cab1Index" : "cab2Index");
            const auto factoryIndex = index == nullptr ? 1
                                                       : juce::jlimit (1, factoryCount, (int) std::lround (index->convertFrom0to1 (index->getValue())));
            const auto wantsUser = cab == 1 ? irState.cab1UseUser : irState.cab2UseUser;
            // A number from 1 up is a response that loaded; anything lower means the preset's
            // choice could not be resolved.
            const auto userIndex = processor.getUserIRIndexForCab (cab);

            if (! wantsUser)
                cabinets->applyPresetCabSelection (cab, false, factoryIndex, false);
            else if (userIndex >= 1)
                cabinets->applyPresetCabSelection (cab, true, userIndex, false);
            else
            {
                // The preset wanted a user response that is not there, so the selector falls back
                // to factory 1.
                cabinets->applyPresetCabSelection (cab, false, 1, true);

                // The parameter has to follow the selector. With a stored index of 4, the selector
                // shows 1 and the parameter is moved from 4 to 1 before the selection is rebuilt.
                if (index != nullptr && factoryIndex != 1)
                {
                    setAsGesture (*index, index->convertTo0to1 (1.0f));
                    processor.buildCabinetSelection();
                }
            }
        }
    }

    if (onPresetApplied)
        onPresetApplied();

    // Comes after the corrections above and the callback, so that the parameter changes they make
    // are already done when the preset is marked clean.
    processor.markPresetClean (key);
    processor.markCabEqDirty();
    return true;
}

//==============================================================================
bool PresetStore::savePreset (const juce::String& key, bool overwrite, PresetCabinets* cabinets)
{
    const auto file = getFileForKey (key);
    const auto folder = file.getParentDirectory();

    // The folder test comes first, so a key outside "User" fails before any directory is created
    // for it.
    if (! isInUserFolder (file) || ! ensureDirectory (folder))
        return false;

    // A folder or device of that name is not a preset to replace.
    if (file.exists() && ! isRegularFile (file))
        return false;

    // Replacing needs write access to the file itself, a new preset needs it to the folder.
    if (! (file.existsAsFile() ? file.hasWriteAccess() : folder.hasWriteAccess()))
        return false;

    if (file.existsAsFile() && ! overwrite)
        return false;

    juce::String text;

    try
    {
        // copyState returns an independent copy, so the removals below leave the live state alone.
        auto tree = processor.parameters.copyState();

        for (const auto* name : sessionProperties)
            tree.removeProperty (name, nullptr);

        // Children are walked from the end because removing one shifts the indices of those after
        // it.
        for (const auto* id : panelIds)
            for (int i = tree.getNumChildren(); --i >= 0;)
                if (tree.getChild (i).getProperty (StateTags::id).toString() == id)
                    tree.removeChild (i, nullptr);

        // Any older user response element goes, so the one appended below is the only one.
        for (int i = tree.getNumChildren(); --i >= 0;)
            if (tree.getChild (i).hasType (StateTags::userIRState))
                tree.removeChild (i, nullptr);

        // Without a cabinet view the processor's own choice is the one that plays.
        const auto choice = [&] (int cab)
        {
            // 0 stands for a factory response. A user selector without a valid number is raised to
            // 1, as 0 would be saved as a factory choice.
            if (cabinets != nullptr)
                return cabinets->isUserSource (cab) ? juce::jmax (1, cabinets->getSelectedNumber (cab)) : 0;

            return processor.getUserIRIndexForCab (cab);
        };

        // Only a temporary parent for the element; fromXml copies its content into the tree before
        // the holder goes out of scope.
        juce::XmlElement holder ("holder");
        const int cab1 = choice (1), cab2 = choice (2);
        writeUserIRStateElement (holder, StateTags::userIRState.toString(), processor.getUserIRPaths(),
                                 cab1 > 0, cab1, cab2 > 0, cab2);
        tree.appendChild (juce::ValueTree::fromXml (*holder.getFirstChildElement()), nullptr);
        text = processor.createPresetDocument (tree).removeCharacters ("\r");
    }
    catch (...)
    {
        return false;
    }

    // The byte count excludes the terminating zero, so the file ends with the text.
    if (text.isEmpty() || ! writeFileAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;

    processor.markPresetClean (key);
    return true;
}

bool PresetStore::deletePreset (const juce::String& key)
{
    if (isFactoryPreset (key))
        return false;

    // existsAsFile matters because deleteFile also returns true for a file that was not there. It
    // also refuses a folder of that name.
    const auto file = getFileForKey (key);
    return isInUserFolder (file) && file.existsAsFile() && file.deleteFile();
}

} // namespace orvane::presets
