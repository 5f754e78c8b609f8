#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

/*  The pictures the editor and its views draw: built-in artwork decoded once and images made
    once (the soft card's shadows), shared while any editor, view or card holds a share and
    freed with the last one. Components hold the shares, so that last release runs on the
    message thread and nothing is left for the framework's shutdown, which a host may run on
    another thread (the framework's timed image cache was destroyed there, its timer running).
*/
class PictureStore
{
public:
    /** The store now shared, or a new one when nothing holds a share. Any thread. */
    static std::shared_ptr<PictureStore> share();

    /** The picture that image file data decodes to (the same object on every call); invalid
        for no data or data that is no picture. */
    juce::Image get (const void* data, size_t size);

    /** The built-in resource of that name, decoded; invalid when there is none. */
    juce::Image get (const char* resourceName);

    /** The picture made under that key, made by make() on the first call. */
    juce::Image made (const juce::String& key, const std::function<juce::Image()>& make);

    /** How many pictures are made under keys. */
    size_t getNumMade();

private:
    PictureStore() = default;

    std::mutex lock;
    std::map<const void*, juce::Image> decoded;
    std::map<juce::String, juce::Image> madeImages;
};
