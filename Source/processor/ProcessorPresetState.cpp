/*
 * Tracks whether the rig still matches the preset it came from. A table holds a clean normalised
 * value per tracked parameter, and two 64-bit words hold one bit per parameter, set while the live
 * value differs. Those bits and the user-IR flag combine into presetModified, and a flip of it
 * reaches listeners through changePending and the async update. initCleanSnapshot has to fill the
 * table before the rest can find a parameter. markPresetClean then takes the present state as
 * clean, while adoptCleanSnapshot takes the values of a stored document.
 */
#include "processor/GravlokAudioProcessor.h"

#include "processor/StateTree.h"
#include "processor/UserIRState.h"

#include <cfloat>
#include <cmath>

// The clean snapshot and the modified-preset mark. updateModifiedMask and
// refreshModifiedState run on whatever thread sets a parameter, the audio thread included:
// they touch only atomics and the tables written while a preset is applied.

namespace
{
// In normalised units. Float rounding near 1 is about 1e-7, so a value that merely went through
// text and back still counts as clean.
constexpr float modifiedThreshold = 1.0e-6f;
constexpr const char* defaultPresetKey = "Factory/Default";
} // namespace

void GravlokAudioProcessor::initCleanSnapshot()
{
    snapshotCount = 0;

    for (auto& word : modifiedMask)
        word = 0;

    // A parameter that is not ranged, or that comes after the table is full, gets no entry, so
    // changing it does not mark the preset as modified.
    for (auto* base : getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);

        if (parameter == nullptr || snapshotCount >= maxSnapshotEntries)
            continue;

        // The count goes up before the value is read at the end of the loop, because
        // currentNormalisedValue returns 0 for an index at or beyond snapshotCount.
        const auto i = (size_t) snapshotCount++;
        snapshotIds[i] = parameter->getParameterID();
        snapshotIdHashes[i] = snapshotIds[i].hashCode();
        snapshotParameters[i] = parameter;
        cleanValues[i] = currentNormalisedValue ((int) i);
    }
}

void GravlokAudioProcessor::markPresetClean (const juce::String& presetKey)
{
    const auto key = presetKey.trim().isEmpty() ? juce::String (defaultPresetKey) : presetKey.trim();
    const auto document = currentStateDocumentText();

    {
        // The document text is built before the lock is taken, so presetLock is held just for the
        // swap.
        const juce::ScopedLock lock (presetLock);
        currentPresetPath = key;
        presetDocument = document;
        cleanSnapshotValid = document.isNotEmpty();
    }

    for (int i = 0; i < snapshotCount; ++i)
        cleanValues[(size_t) i] = currentNormalisedValue (i);

    const auto userIRText = currentUserIRText();

    {
        const juce::ScopedLock lock (presetLock);
        cleanUserIRText = userIRText;
    }

    for (auto& word : modifiedMask)
        word = 0;

    userIRModified = false;
    presetModified = false;
    // Sent even if the mark was already clear, since the preset key may have changed.
    markChangePending();
}

bool GravlokAudioProcessor::isPresetModified() const noexcept
{
    return presetModified.load();
}

// Returns an empty string when the tree gives no XML; markPresetClean then records the snapshot as
// invalid.
juce::String GravlokAudioProcessor::currentStateDocumentText()
{
    auto tree = parameters.copyState();
    stripTransientData (tree);
    const auto xml = tree.createXml();

    if (xml == nullptr)
        return {};

    const auto cab1 = getUserIRIndexForCab (1);
    const auto cab2 = getUserIRIndexForCab (2);
    writeUserIRStateElement (*xml, StateTags::userIRState.toString(), getUserIRPaths(), cab1 > 0, cab1, cab2 > 0, cab2);
    return xml->toString();
}

//==============================================================================
void GravlokAudioProcessor::updateModifiedMask (const juce::String& parameterID) noexcept
{
    // While a preset is being applied, the clean values still belong to the previous one. The mask
    // is settled afterwards by markPresetClean or recomputeModifiedMask.
    if (suppressModifiedTracking.load())
        return;

    const auto i = indexOfSnapshotId (parameterID);

    if (i < 0)
        return;

    // Index 70, for example, is bit 6 of word 1.
    const auto bit = (juce::uint64) 1 << (i % 64);
    auto& word = modifiedMask[(size_t) (i / 64)];

    // Atomic bit operations keep the neighbours' bits when two threads change parameters that
    // share a word. Turning a control back to its clean value clears its bit again.
    if (std::abs (currentNormalisedValue (i) - cleanValues[(size_t) i].load()) > modifiedThreshold)
        word.fetch_or (bit);
    else
        word.fetch_and (~bit);

    refreshModifiedState();
}

void GravlokAudioProcessor::recomputeModifiedMask()
{
    if (suppressModifiedTracking.load())
        return;

    std::array<juce::uint64, 2> words {};

    for (int i = 0; i < snapshotCount; ++i)
        if (std::abs (currentNormalisedValue (i) - cleanValues[(size_t) i].load()) > modifiedThreshold)
            words[(size_t) (i / 64)] |= (juce::uint64) 1 << (i % 64);

    modifiedMask[0] = words[0];
    modifiedMask[1] = words[1];
    refreshUserIRModifiedFlag();
}

int GravlokAudioProcessor::indexOfSnapshotId (const juce::String& parameterID) const noexcept
{
    const auto hash = parameterID.hashCode();

    // The hash rules out most entries cheaply; the string comparison is still needed because two
    // IDs can share a hash.
    for (int i = 0; i < snapshotCount; ++i)
        if (snapshotIdHashes[(size_t) i] == hash && snapshotIds[(size_t) i] == parameterID)
            return i;

    return -1;
}

float GravlokAudioProcessor::currentNormalisedValue (int index) const noexcept
{
    if (index < 0 || index >= snapshotCount || snapshotParameters[(size_t) index] == nullptr)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, snapshotParameters[(size_t) index]->getValue());
}

void GravlokAudioProcessor::refreshModifiedState() noexcept
{
    const auto modified = userIRModified.load() || modifiedMask[0].load() != 0 || modifiedMask[1].load() != 0;

    // exchange returns the old mark, so listeners are notified when it flips and not on each
    // movement of a control.
    if (presetModified.exchange (modified) != modified)
        markChangePending();
}

// Many changes before the next async update collapse into one message: the first sets the flag and
// triggers, and handleAsyncUpdate clears it.
void GravlokAudioProcessor::markChangePending() noexcept
{
    if (! changePending.exchange (true))
        triggerAsyncUpdate();
}

// Returns false before touching anything if the text is not a state document. On success the mask
// is left clear, so the caller must run recomputeModifiedMask to compare the live values with the
// adopted ones.
bool GravlokAudioProcessor::adoptCleanSnapshot (const juce::String& documentText)
{
    const auto root = parseXmlText (documentText.trim());

    if (root == nullptr || ! root->hasTagName (StateTags::stateType.toString()))
        return false;

    // What the document does not mention counts as clean at its present value.
    for (int i = 0; i < snapshotCount; ++i)
        cleanValues[(size_t) i] = currentNormalisedValue (i);

    for (auto* entry : root->getChildWithTagNameIterator (StateTags::param.toString()))
    {
        const auto i = indexOfSnapshotId (entry->getStringAttribute (StateTags::id));
        const auto text = entry->getStringAttribute (StateTags::value).trim();

        if (i < 0 || snapshotParameters[(size_t) i] == nullptr || text.isEmpty())
            continue;

        const auto& parameter = *snapshotParameters[(size_t) i];
        const auto& range = parameter.getNormalisableRange();
        const auto v = text.getDoubleValue();
        // The document stores real units, so on a linear range of 0 to 10 the text 5 becomes 0.5.
        // The clamp comes before the cast because a double outside float's range has no defined
        // conversion; a non-finite number falls back to the default.
        const auto proportion = std::isfinite (v)
                                  ? range.convertTo0to1 (range.snapToLegalValue ((float) juce::jlimit<double> (-FLT_MAX, FLT_MAX, v)))
                                  : parameter.getDefaultValue();
        cleanValues[(size_t) i] = juce::jlimit (0.0f, 1.0f, std::isfinite (proportion) ? proportion : parameter.getDefaultValue());
    }

    const auto userIRText = documentUserIRText (*root);

    {
        const juce::ScopedLock lock (presetLock);
        cleanUserIRText = userIRText;
    }

    for (auto& word : modifiedMask)
        word = 0;

    userIRModified = false;
    presetModified = false;
    return true;
}
