// Remakes the committed cabinet responses and pictures under Resources/.
// Usage: gravlok_make_resources <Resources folder> [cabs|images]   (both when no kind is given)

#include "CabinetDesign.h"
#include "PlaceholderImages.h"
#include "WavWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <iostream>

namespace
{
// Leaves a file alone when its bytes already match, so a repeated run does not touch its
// modification time. True means the wanted content is on disk, whether or not it was written now.
bool writeIfChanged (const juce::File& file, const juce::MemoryBlock& data)
{
    juce::MemoryBlock existing;
    if (file.loadFileAsData (existing) && existing == data)
        return true;
    return file.replaceWithData (data.getData(), data.getSize());
}

// Stops at the first failure; files finished before it stay in place. createDirectory also
// succeeds when the folder already exists.
bool makeCabs (const juce::File& folder)
{
    if (! folder.createDirectory())
        return false;

    for (const auto& response : resources::factoryCabinetResponses())
    {
        const auto samples = resources::designImpulseResponse (response);
        const auto wav = resources::makePcmWav (samples, response.sampleRate, response.bitsPerSample, response.omitPadByte);
        if (! writeIfChanged (folder.getChildFile (response.fileName), wav))
            return false;
        std::cout << response.fileName << ": " << response.length << " samples, " << wav.getSize() << " bytes\n";
    }
    return true;
}

// The font is loaded before the folder is made, so a missing font fails without leaving an empty
// folder behind.
bool makeImages (const juce::File& folder, const juce::File& fontFile)
{
    juce::MemoryBlock fontData;
    if (! fontFile.loadFileAsData (fontData) || ! folder.createDirectory())
        return false;

    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    juce::PNGImageFormat png;

    for (const auto& image : resources::placeholderImages (typeface))
    {
        juce::MemoryOutputStream stream;
        // The PNG is encoded in memory first, which lets writeIfChanged compare it with the
        // existing file as a whole.
        if (! png.writeImageToStream (resources::renderPlaceholder (image), stream)
            || ! writeIfChanged (folder.getChildFile (image.fileName), stream.getMemoryBlock()))
            return false;
        std::cout << image.fileName << ": " << image.width << " x " << image.height << ", " << stream.getDataSize() << " bytes\n";
    }
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: gravlok_make_resources <Resources folder> [cabs|images]\n";
        return 2;
    }

    // JUCE has to be running before the fonts and images are used, and stays up until main
    // returns.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // An empty kind selects both steps below.
    const juce::String kind = argc == 3 ? argv[2] : "";

    // Cabinets come first, and if they fail the images are not attempted. A failed step exits with
    // 1, a wrong argument count with 2.
    if ((kind.isEmpty() || kind == "cabs") && ! makeCabs (root.getChildFile ("cabs")))
        return 1;
    if ((kind.isEmpty() || kind == "images")
        && ! makeImages (root.getChildFile ("images"), root.getChildFile ("fonts/MontserratBold.ttf")))
        return 1;
    return 0;
}
