/*
 * Saves the session as one XML blob and restores it: parameters, user impulse responses, the clean
 * preset snapshot, the tuner mode and the oversampling choice. A restore reads and repairs the
 * data first, applies it with modified tracking suppressed, and then works out whether the preset
 * counts as modified. Data it cannot use leads to the default preset, and if that fails too, the
 * present values are marked clean. Whatever the outcome, the engines are told to refresh and the
 * rig is started again.
 */
#include "processor/GravlokAudioProcessor.h"

#include "processor/PresetDocument.h"
#include "processor/ScopedAtomicFlag.h"
#include "processor/StateTree.h"
#include "processor/UserIRState.h"

// Host state save and restore, and the processor's preset-document entry points. Both state
// calls come from the host on a non-audio thread and never throw into it.

namespace
{
constexpr const char* defaultPresetKey = "Factory/Default";
} // namespace

void GravlokAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const HostCallGuard lock (hostCallLock);

    try
    {
        auto tree = parameters.copyState();
        stripTransientData (tree);
        // A fresh tree is in the framework's order, a restored one in ours: sort, so the same
        // settings always give the same bytes.
        sortParameterChildren (tree);
        const auto xml = tree.createXml();

        if (xml == nullptr)
            return;

        const auto cab1 = getUserIRIndexForCab (1);
        const auto cab2 = getUserIRIndexForCab (2);
        // An index below 1 means the cab uses no user impulse response.
        writeUserIRStateElement (*xml, StateTags::userIRState.toString(), getUserIRPaths(), cab1 > 0, cab1, cab2 > 0, cab2);

        juce::String key, document;
        bool cleanValid = false;

        {
            // The three fields are copied under one lock so that they describe the same preset;
            // the XML work stays outside it.
            const juce::ScopedLock lock (presetLock);
            key = currentPresetPath;
            document = presetDocument;
            cleanValid = cleanSnapshotValid;
        }

        const auto snapshot = canonicalPresetDocumentText (document, StateTags::stateType.toString());
        auto* preset = xml->createNewChildElement (StateTags::presetDocument.toString());
        preset->setAttribute ("currentPresetPath", key);
        // The flag needs a snapshot that survived the conversion to canonical text, not just one
        // that was marked valid.
        preset->setAttribute ("cleanSnapshotValid", cleanValid && snapshot.isNotEmpty() ? "1" : "0");
        // Stored as a text node, so the inner document is escaped and cannot mix with the elements
        // around it.
        preset->createNewChildElement (StateTags::cleanSnapshot.toString())->addTextElement (snapshot);

        xml->setAttribute (StateTags::tunerFastModeSession, tunerFastMode.load() ? "1" : "0");
        xml->setAttribute (StateTags::oversampling, AmpCore::oversamplingName (getOversampling()));
        copyXmlToBinary (*xml, destData);
    }
    catch (...)
    {
        // Out of memory: the host keeps whatever it had.
    }
}

void GravlokAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const HostCallGuard lock (hostCallLock);

    try
    {
        // The second call runs only if the first one fails, and markPresetClean only if both do.
        if (! restoreState (data, sizeInBytes) && ! loadDefaultPreset())
            markPresetClean (defaultPresetKey);
    }
    catch (...)
    {
        // Out of memory part-way: whatever was applied stays, and the engines refresh below.
    }

    // The flags go up before playRestoredRig, and the last call has the message thread rebuild the
    // convolvers and send a pending change message.
    requestFullRefresh();
    playRestoredRig();
    triggerAsyncUpdate();
}

bool GravlokAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    // A negative size becomes 0; cast directly, -1 would turn into a huge length.
    const auto xml = readXmlFromStateBlob (data, (size_t) juce::jmax (0, sizeInBytes));

    // Nothing has been changed up to here, so the caller can still fall back to the default
    // preset.
    if (xml == nullptr || ! xml->hasTagName (StateTags::stateType.toString()))
        return false;

    juce::String presetKey (defaultPresetKey), snapshot;
    bool valid = false;
    const juce::XmlElement* presetElement = nullptr;

    // If the element appears more than once, the last one counts.
    for (auto* element : xml->getChildWithTagNameIterator (StateTags::presetDocument.toString()))
        presetElement = element;

    if (presetElement != nullptr)
    {
        presetKey = presetElement->getStringAttribute ("currentPresetPath", defaultPresetKey).trim();
        valid = readLenientBool (presetElement->getStringAttribute ("cleanSnapshotValid"));

        if (const auto* stored = presetElement->getChildByName (StateTags::cleanSnapshot.toString()))
            snapshot = stored->getAllSubText().trim();
    }

    snapshot = canonicalPresetDocumentText (snapshot, StateTags::stateType.toString());
    valid = valid && snapshot.isNotEmpty();

    auto tree = valueTreeFromXml (*xml);
    repairParameterTree (parameters, tree);

    const auto irState = readUserIRState (*xml);
    auto loaded = loadUserIRFiles (irState.paths);
    const auto loadedPaths = loaded.paths;

    // Gives 0 for a cab that used no user impulse response; a result of 1 or more selects one from
    // the list just loaded.
    const auto resolve = [&] (int cab)
    {
        const auto useUser = cab == 1 ? irState.cab1UseUser : irState.cab2UseUser;

        if (! irState.found || ! useUser)
            return 0;

        return resolveStoredUserIR (loadedPaths, cab == 1 ? irState.cab1UserPath : irState.cab2UserPath,
                                    cab == 1 ? irState.cab1UserIndex : irState.cab2UserIndex);
    };

    const int choice[] = { resolve (1), resolve (2) };

    // The session wanted a user impulse response that could not be resolved. The index is
    // corrected in the tree, so this has to happen before replaceState applies it.
    for (int cab = 1; cab <= 2; ++cab)
        if (irState.found && (cab == 1 ? irState.cab1UseUser : irState.cab2UseUser) && choice[cab - 1] < 1)
            resetCabIndexToFirstFactory (parameters, tree, cab == 1 ? "cab1Index" : "cab2Index");

    {
        // Without this, the parameter changes below would be compared with the previous preset's
        // clean values.
        const ScopedAtomicFlag suppress (suppressModifiedTracking);
        parameters.replaceState (tree);
        AmpCore::UserIRBank::makeSharedList (userIRs, loaded);

        // Comes after makeSharedList, because the choices are positions in the new list.
        for (int cab = 1; cab <= 2; ++cab)
        {
            if (choice[cab - 1] < 1)
                clearUserIRForCab (cab);
            else
                selectUserIRForCab (cab, choice[cab - 1]);
        }
    }

    // Missing (an older session) or unknown reads as the default; a preset load passes the current one.
    applyOversampling (AmpCore::readOversampling (xml->getStringAttribute (StateTags::oversampling)));

    // A session without this attribute keeps the present tuner mode.
    if (xml->hasAttribute (StateTags::tunerFastModeSession.toString()))
        setTunerFastMode (readDecimalInt (xml->getStringAttribute (StateTags::tunerFastModeSession)) != 0);

    if (valid)
    {
        {
            const juce::ScopedLock lock (presetLock);
            currentPresetPath = presetKey.isEmpty() ? juce::String (defaultPresetKey) : presetKey;
            presetDocument = snapshot;
            cleanSnapshotValid = true;
        }

        if (adoptCleanSnapshot (snapshot))
        {
            // The restored values may differ from the snapshot: a session saved with a control
            // moved after loading its preset comes back marked as modified.
            recomputeModifiedMask();
            markChangePending();   // the key changed even where the mark did not
            return true;
        }
    }

    // Reached without a usable snapshot: the restored values themselves become the clean state.
    markPresetClean (presetKey);
    return true;
}

//==============================================================================
juce::String GravlokAudioProcessor::createPresetDocument (const juce::ValueTree& stateTree) const
{
    // The leading :: reaches the free function; without it, the lookup would find this member
    // first.
    return ::createPresetDocument (parameters, stateTree);
}

bool GravlokAudioProcessor::parsePresetDocument (const void* data, size_t sizeInBytes, juce::ValueTree& out) const
{
    try
    {
        return ::parsePresetDocument (parameters, data, sizeInBytes, out);
    }
    catch (...)
    {
        // An exception may leave the tree half filled, so the caller gets an empty one.
        out = juce::ValueTree();
        return false;
    }
}
