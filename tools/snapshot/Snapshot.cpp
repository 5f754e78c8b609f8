/*
 * Turns command-line options into a processor state, opens the editor on it and photographs the
 * views one after another. The order matters: arguments are checked before the processor is built,
 * the state is applied once start-up has settled, and the editor lives in an inner scope so that
 * it goes before the processor is released. Key presses, tab changes and parameter changes steer
 * the same editor between pictures. The exit code is 0 for success, 1 when a picture failed and 2
 * when set-up stopped early.
 */
#include "PresetSnapshots.h"
#include "ProcessorSetup.h"
#include "editor/GravlokAudioProcessorEditor.h"

#include <iostream>

// gravlok_snapshot OUT_DIR [--preset FILE.orv] [--set id=value ...] [--user-ir FILE ...] [--scale 1|2]
// Builds the real processor and editor offscreen and writes one PNG per tab, the tuner overlay,
// the amplifier view's advanced card, both amplifier heads and the 7170 stage card, at 992 x 720
// times the scale, then the preset bar, menu and dialogs (in a temporary home). --user-ir loads
// user impulse responses, the first of them playing in cabinet 1.
namespace
{
struct Options
{
    juce::File outputFolder;
    gravlok::tools::StateOptions state;
    juce::StringArray userIRs;
    float scale = 1.0f;
};

// Returns 2 so that main can print the problem and leave in one statement.
int usage (const juce::String& problem)
{
    std::cerr << problem << "\n"
              << "usage: gravlok_snapshot OUT_DIR [--preset FILE.orv] [--set id=value ...] [--user-ir FILE ...] [--scale 1|2]\n";
    return 2;
}

bool parseArguments (const juce::StringArray& args, Options& options, juce::String& problem)
{
    juce::StringArray positional;

    // Returns true once an option and its value are taken. False means either an option not known
    // here or a bad scale, and only the latter fills problem.
    const auto takeOption = [&] (const juce::String& a, const std::function<juce::String()>& value)
    {
        if (a == "--scale")
        {
            const auto scale = value();
            // Compared as text, so 1.0 or 2x is refused as well as 3.
            if (scale != "1" && scale != "2")
                return (problem = "--scale must be 1 or 2"), false;
            options.scale = scale.getFloatValue();
            return true;
        }
        if (a == "--user-ir")
        {
            // An absolute path passes through unchanged; a relative one is resolved against the
            // working folder.
            options.userIRs.add (juce::File::getCurrentWorkingDirectory().getChildFile (value()).getFullPathName());
            return true;
        }
        return false;
    };

    if (! gravlok::tools::walkArguments (args, options.state, positional, problem, takeOption))
        return false;

    if (positional.size() != 1)
        return (problem = "need OUT_DIR"), false;

    options.outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    return true;
}

/** Lets timers and posted refreshes run, as they would between two frames. */
void settle (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool writeImage (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        return false;

    std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return true;
}

bool writeSnapshot (juce::Component& editor, float scale, const juce::File& file, juce::Rectangle<int> area)
{
    settle (50);
    // The area is in editor units and the image is that times the scale: 992 x 720 at 2 gives 1984
    // x 1440 pixels.
    return writeImage (editor.createComponentSnapshot (area, true, scale), file);
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it outlives the processor and the editor.
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;
    juce::String problem;
    if (! parseArguments (args, options, problem))
        return usage (problem);

    if (! options.outputFolder.createDirectory())
        return usage ("cannot create " + options.outputFolder.getFullPathName());

    GravlokAudioProcessor processor;
    gravlok::tools::setLayout (processor, 2);
    processor.prepareToPlay (48000.0, 512);
    settle (300); // the start-up work loads the default preset first

    // Comes after the wait above, or the default preset could replace the values from --preset and
    // --set.
    if (const auto failure = options.state.applyTo (processor); failure.isNotEmpty())
        return usage (failure);

    if (! options.userIRs.isEmpty())
    {
        auto loaded = AmpCore::UserIRBank::loadIRFiles (options.userIRs);

        // One loadable file is enough; the run stops here only when none loads.
        if (loaded.irs.empty())
            return usage ("no user impulse response could be loaded");

        processor.setUserIRs (std::move (loaded));
        processor.selectUserIRForCab (1, 1);
    }

    int failures = 0;
    {
        // createEditor() hands over ownership, and the editor must be deleted before its
        // processor.
        std::unique_ptr<GravlokAudioProcessorEditor> editor (dynamic_cast<GravlokAudioProcessorEditor*> (processor.createEditor()));
        const auto write = [&] (const char* name)
        {
            failures += writeSnapshot (*editor, options.scale, options.outputFolder.getChildFile (name), editor->getLocalBounds()) ? 0 : 1;
        };

        // Indexed by tab number, so the order has to match the editor's tabs.
        const char* const tabNames[] = { "pedals.png", "amps.png", "cabs.png", "sfx.png" };

        for (int tab = 0; tab < 4; ++tab)
        {
            editor->setActiveTab (tab);
            write (tabNames[tab]);
        }

        editor->setActiveTab (1);
        editor->keyPressed (juce::KeyPress ('i'));
        write ("amps-advanced.png");
        // The second press closes the card again before the head pictures.
        editor->keyPressed (juce::KeyPress ('i'));

        // Both heads whatever the state chose, then the 7170's stage card; the state is put back.
        if (auto* channel = processor.parameters.getParameter ("channelSwitch"))
        {
            // Kept in normalised form, as setValueNotifyingHost() takes it back below.
            const auto shown = channel->getValue();
            channel->setValueNotifyingHost (0.0f);
            write ("amps-777.png");
            channel->setValueNotifyingHost (1.0f);
            write ("amps-7170.png");
            editor->keyPressed (juce::KeyPress ('g', {}, 'g'));
            write ("amps-stagecard.png");
            editor->keyPressed (juce::KeyPress ('g', {}, 'g'));
            channel->setValueNotifyingHost (shown);
            settle (50);
        }

        editor->toggleTuner();
        write ("tuner.png");
        editor->toggleTuner();

        failures += writePresetSnapshots (
            *editor, processor,
            [&] (const char* name, juce::Rectangle<int> area)
            {
                return writeSnapshot (*editor, options.scale, options.outputFolder.getChildFile (name), area);
            },
            [&] (const char* name, const std::function<juce::Image (float)>& draw)
            {
                // writeImage() does not wait by itself, unlike writeSnapshot().
                settle (50);
                return writeImage (draw (options.scale), options.outputFolder.getChildFile (name));
            });
    }

    processor.releaseResources();
    // An exit status keeps only 8 bits on Linux, so a raw count of 256 would read as success.
    return failures == 0 ? 0 : 1;
}
