#pragma once

#include "presets/PresetList.h"

#include <vector>

namespace orvane::presets
{
/** What a row of the preset menu is. */
enum class PresetMenuRowKind
{
    category = 0,
    preset = 1,
    separator = 2,
    saveAction = 3,
    deleteAction = 4,
    selectUserIRsAction = 5,
    reloadDefaultIRsAction = 6
};

/** One row of the preset menu. Category rows carry the category as key and its upper-case
    form as text; action rows carry neither (the popup paints their fixed labels). */
struct PresetMenuRow
{
    PresetMenuRowKind kind = PresetMenuRowKind::preset;
    juce::String key, text;
    bool current = false;
};

/** Which optional action rows follow "Delete Current Preset". */
struct PresetMenuActions
{
    bool selectUserIRs = false;
    bool reloadDefaultIRs = false;
};

/** The rows of the preset menu for a listing: the factory group, the other categories, the
    user group (header always), a separator and the action rows. A preset's text is its name,
    prefixed by its category and " • " when two listed presets share the name in any case. */
std::vector<PresetMenuRow> buildPresetMenuRows (const PresetListing& listing, const juce::String& currentKey,
                                                const juce::String& separator, PresetMenuActions actions);

/** The fixed label of an action row; empty for the other kinds. */
juce::String presetMenuActionLabel (PresetMenuRowKind kind);
} // namespace orvane::presets
