#pragma once

#include "presets/PresetController.h"
#include "ui/HoverListBox.h"

namespace orvane::presets
{
/** The content of the preset menu: a soft card with collapsible category headers, the presets
    (the current one ticked) and the action rows. Opens on the current preset; hands every
    choice back through its callbacks and resizes its call-out box as categories collapse. */
class Controller::Popup : public juce::Component, public juce::ListBoxModel
{
public:
    using Row = PresetMenuRow;
    using RowKind = PresetMenuRowKind;

    Popup (Controller& controller, const Style& style, const juce::String& currentKey, std::vector<Row> rows,
           std::function<void (const juce::String&)> onPresetChosen, std::function<void()> onSave,
           std::function<void()> onDelete, std::function<void()> onSelectUserIRs,
           std::function<void()> onReloadDefaultIRs);
    ~Popup() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    void activateRow (int row);

    /** Where the call-out box was placed; collapsing keeps it there. */
    void setCalloutAnchor (juce::Point<int> topLeft);
    const std::vector<Row>& getVisibleRows() const noexcept { return visibleRows; }
    HoverListBox& getList() noexcept { return list; }

    /** Set by the menu right after construction: the current preset is not a factory one. */
    bool deleteAllowed = true;

private:
    void rebuildVisibleRows (bool keepScroll);
    void updateSize();
    void selectCurrentRow();
    bool isCategoryExpanded (const juce::String& category) const;
    juce::CallOutBox* findCallOutBox();
    void dismiss();

    juce::WeakReference<Controller> controller;
    Style style;
    juce::String currentKey;
    HoverListBox list { "PresetList" };
    std::vector<Row> allRows, visibleRows;
    std::function<void (const juce::String&)> onPresetChosen;
    std::function<void()> onSave, onDelete, onSelectUserIRs, onReloadDefaultIRs;
    juce::Point<int> calloutAnchor;
    bool calloutAnchorRecorded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Popup)
};
} // namespace orvane::presets
