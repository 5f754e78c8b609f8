#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/*  The full-window backdrop that dims the editor and carries one dialog content centred on it.
    It takes keyboard focus and hands Escape and Return to an OrvGraModalContent; other keys
    travel on to the editor. The editor nests it as GravlokAudioProcessorEditor::DialogHost and
    owns the open hosts.
*/
class DialogHost : public juce::Component
{
public:
    DialogHost();
    ~DialogHost() override;

    std::unique_ptr<juce::Component> content;
    std::function<void()> requestClose;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogHost)
};
