#pragma once

#include <juce_graphics/juce_graphics.h>
#include <functional>
#include <vector>

namespace resources
{

/** One built-in picture: its file name, its pixel size and how it is drawn. */
struct PlaceholderImage
{
    juce::String fileName;
    int width, height;
    std::function<void (juce::Graphics&, juce::Rectangle<float>)> paint;
};

/** The editor's pictures that tools/art does not make (the program icon, the tuner icon, the grid and
    the editor background), in resource-table order. Text is set in the given typeface so the output does
    not depend on the fonts installed on the machine. */
std::vector<PlaceholderImage> placeholderImages (juce::Typeface::Ptr typeface);

/** Draws one picture on a transparent ARGB image of its size. */
juce::Image renderPlaceholder (const PlaceholderImage& image);

} // namespace resources
