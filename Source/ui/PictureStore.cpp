/*
 * Hands out shared images from two maps, one keyed by the address of the encoded data, the other
 * by a text key. Callers reach the store through share(), which keeps only a weak pointer, so the
 * holders decide how long it lives. One mutex guards both maps.
 */
#include "ui/PictureStore.h"

#include <BinaryData.h>

std::shared_ptr<PictureStore> PictureStore::share()
{
    static std::mutex sharing;
    static std::weak_ptr<PictureStore> current;

    const std::lock_guard<std::mutex> guard (sharing);

    if (auto store = current.lock())
        return store;

    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<PictureStore> store (new PictureStore());
    current = store;
    return store;
}

juce::Image PictureStore::get (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const std::lock_guard<std::mutex> guard (lock);

    if (const auto found = decoded.find (data); found != decoded.end())
        return found->second;

    // Decoding under the lock stops two threads from decoding the same data twice. A failed decode
    // is stored too and is not tried again.
    return decoded.emplace (data, juce::ImageFileFormat::loadFrom (data, size)).first->second;
}

juce::Image PictureStore::get (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    return size > 0 ? get (data, (size_t) size) : juce::Image();
}

juce::Image PictureStore::made (const juce::String& key, const std::function<juce::Image()>& make)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (const auto found = madeImages.find (key); found != madeImages.end())
            return found->second;
    }

    // Runs unlocked, so make() may use this store itself. If two threads make the same key,
    // emplace keeps the first image and both get that one.
    auto image = make();
    const std::lock_guard<std::mutex> guard (lock);
    return madeImages.emplace (key, std::move (image)).first->second;
}

size_t PictureStore::getNumMade()
{
    const std::lock_guard<std::mutex> guard (lock);
    return madeImages.size();
}
