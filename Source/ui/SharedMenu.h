#pragma once

#include "HoverListBox.h"
#include "PresetStyle.h"

#include <functional>
#include <vector>

namespace orvane::presets
{
/** One row of the shared list menu. The action runs only for an enabled row that is not a separator. */
struct SharedMenuItem
{
    juce::String text;
    bool ticked = false;
    bool separator = false;
    bool enabled = true;
    std::function<void()> action;
};

/** What to show and where: the caller fills one and hands it to showSharedMenu. */
struct SharedMenuRequest
{
    juce::Component* parent = nullptr;
    juce::Rectangle<int> area;
    PresetStyle style;
    std::vector<SharedMenuItem> items;
    int rowHeight = 0;      // 0 or less: the style's row height
    int initialRow = 0;     // scrolled into view on opening
    std::function<void()> onDismiss; // runs when the menu's content is destroyed, however it closed
};

/** A call-out box look with no border and no background, so the card is all that shows. */
class TransparentCalloutLnf : public juce::LookAndFeel_V4
{
public:
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 0; }
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override {}
};

/** The shared menu's content: a soft card holding a hover list of the request's rows. */
class SharedMenuPopup : public juce::Component, public juce::ListBoxModel
{
public:
    explicit SharedMenuPopup (SharedMenuRequest request);
    ~SharedMenuPopup() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    HoverListBox& getList() noexcept { return list; }
    int getRowHeight() const noexcept { return rowHeight; }

private:
    SharedMenuRequest request;
    int rowHeight = 28;
    HoverListBox list { "SharedMenuList" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedMenuPopup)
};

/** Opens the menu in a transparent call-out box next to the request's area; closes any open one first. */
void showSharedMenu (SharedMenuRequest request);

/** Closes the open shared menu, if any: at once on the message thread, otherwise by posting. */
void dismissSharedMenu();

/** Closes that call-out box (if it still exists) and clears the caller's reference. */
void dismissCallout (juce::Component::SafePointer<juce::CallOutBox>& callout);

/** The open shared menu's call-out box, or null. */
juce::CallOutBox* getOpenSharedMenu();

/** Size of the menu card for a request: width max (220, area width), rows up to the style's limit. */
juce::Rectangle<int> sharedMenuSize (const SharedMenuRequest& request);

/** True while a reopen guard set to reopenTimeMs holds, comparing the wrapping counter safely. */
bool isBeforeReopenTime (juce::uint32 nowMs, juce::uint32 reopenTimeMs);
} // namespace orvane::presets
