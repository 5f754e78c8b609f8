// Writes the finished pictures of the tab views into Resources/images and the record of the sockets
// it drew into tests/views/ArtSockets.h. Run through tools/art/make-art.sh, which renders the 3D parts
// first; usage: gravlok_make_art <repository root> <rendered parts folder>
#include "ArtKit.h"

#include <iostream>

namespace
{
bool writeIfChanged (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock existing;
    if (file.existsAsFile() && file.loadFileAsData (existing) && existing == bytes)
        return true;
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

/** Pictures without transparency are stored without an alpha channel. */
juce::Image forStorage (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 255)
                return image;
    return image.convertedToFormat (juce::Image::RGB);
}

juce::String socketHeader (const std::vector<art::DrawnSocket>& sockets)
{
    juce::String text;
    text << "#pragma once\n\n"
         << "// Written by tools/art/make-art.sh: where the artwork drew each knob socket, lamp and slot\n"
         << "// (centres in the views' design space). Do not edit; run the generator.\n\n"
         << "struct ArtSocket\n{\n    const char* picture;\n    const char* control;\n    float centreX, centreY;\n};\n\n"
         << "constexpr ArtSocket artSockets[] {\n";
    for (const auto& s : sockets)
        text << "    { \"" << s.picture << "\", \"" << s.control << "\", " << juce::String (s.centreX, 1) << "f, "
             << juce::String (s.centreY, 1) << "f },\n";
    text << "};\n";
    return text;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: gravlok_make_art <repository root> <rendered parts folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto parts = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    art::Kit kit (root.getChildFile ("Resources/fonts"), parts);

    std::vector<art::Picture> pictures;
    for (auto make : { art::ampPictures, art::pedalPictures, art::rackPictures, art::cabPictures, art::iconPictures, art::topBarPictures })
        for (auto& picture : make (kit))
            pictures.push_back (std::move (picture));

    juce::PNGImageFormat png;
    const auto folder = root.getChildFile ("Resources/images");
    for (const auto& picture : pictures)
    {
        juce::MemoryOutputStream stream;
        if (! png.writeImageToStream (forStorage (picture.image), stream)
            || ! writeIfChanged (folder.getChildFile (picture.fileName), stream.getMemoryBlock()))
        {
            std::cerr << "cannot write " << picture.fileName << "\n";
            return 1;
        }
        std::cout << picture.fileName << ": " << picture.image.getWidth() << " x " << picture.image.getHeight() << "\n";
    }

    const auto header = socketHeader (kit.sockets());
    if (! writeIfChanged (root.getChildFile ("tests/views/ArtSockets.h"), juce::MemoryBlock (header.toRawUTF8(), header.getNumBytesAsUTF8())))
        return 1;
    return 0;
}
