#include "presets/PresetController.h"

#include "editor/OrvGlobalLNF.h"

namespace orvane::presets
{
Controller::Controller (Provider* providerToUse, juce::Component* parentComponent, Style styleToUse, Options optionsToUse)
    : provider (providerToUse), parent (parentComponent), style (styleToUse), options (std::move (optionsToUse)),
      lookAndFeel (std::make_unique<OrvGlobalLNF>()), bar (std::make_unique<Bar>())
{
    parent->setLookAndFeel (lookAndFeel.get());
    parent->addAndMakeVisible (*bar);
}

Controller::~Controller()
{
    if (&parent->getLookAndFeel() == lookAndFeel.get())
        parent->setLookAndFeel (nullptr);

    lookAndFeel.reset();
}

void Controller::setCallbacks (Callbacks newCallbacks)
{
    callbacks = std::move (newCallbacks);
}

void Controller::setCurrentPreset (const juce::String& key, bool isModified)
{
    currentKey = key.trim();
    modified = isModified;
    updateDisplay();
}

void Controller::refresh()
{
    modified = false;
    updateDisplay();
}

void Controller::updateDisplay()
{
    bar->repaint();
}
} // namespace orvane::presets
