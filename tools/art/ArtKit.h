#pragma once

#include "views/ViewLayout.h"

#include <juce_graphics/juce_graphics.h>
#include <map>
#include <vector>

namespace art
{
using juce::Colour;
using juce::Graphics;
using Area = juce::Rectangle<float>;

inline Area toArea (ViewLayout::Bounds b) { return { (float) b.x, (float) b.y, (float) b.width, (float) b.height }; }
inline juce::Point<float> centreOf (ViewLayout::Bounds b) { return { b.centreX(), b.centreY() }; }

/** One socket, slot or lamp the artwork drew under a control, in design-space units. */
struct DrawnSocket
{
    juce::String picture, control;
    float centreX, centreY;
};

/** Fonts, the rendered 3D parts and the record of drawn sockets shared by the view painters. */
class Kit
{
public:
    Kit (const juce::File& fontFolder, const juce::File& partsFolder);

    juce::Font bold (float height) const { return juce::Font (montserratBold).withHeight (height); }
    juce::Font medium (float height) const { return juce::Font (montserratMedium).withHeight (height); }
    juce::Font black (float height) const { return juce::Font (jostBlack).withHeight (height); }

    /** A part rendered by POV-Ray (tools/art/pov), by its file stem; asserts it exists. */
    juce::Image part (const juce::String& name) const;

    /** Draws a part centred on a point with the given size in design units. */
    void drawPart (Graphics& g, const juce::String& name, juce::Point<float> centre, float width, float height = 0.0f) const;

    /** Paints a view's picture; only the base picture (record = true) adds to the socket record. */
    juce::Image render (const juce::String& picture, bool record, const std::function<void (Graphics&)>& paint);

    void recordSocket (const juce::String& picture, const char* control, juce::Point<float> centre);
    const std::vector<DrawnSocket>& sockets() const noexcept { return drawn; }

    /** The picture being painted, for the socket record. */
    juce::String currentPicture;

private:
    bool recording = false;
    juce::Typeface::Ptr montserratBold, montserratMedium, jostBlack;
    juce::File parts;
    mutable std::map<juce::String, juce::Image> partCache;
    std::vector<DrawnSocket> drawn;
};

//==============================================================================
/** Text drawn with a faint engraving: a dark line above and a light line below it (light from the top left). */
void printText (Graphics& g, const juce::String& text, Area area, juce::Font font, Colour colour,
                juce::Justification justification = juce::Justification::centred, float emboss = 0.35f);

/** A full-size texture image (1984 x 1152 by default) of fine grain plus soft mottling, grey around 0.5. */
juce::Image noiseTexture (int width, int height, int seed, float grain, float mottle, float mottleScale);

/** Horizontal brushed streaks, grey around 0.5. */
juce::Image brushedTexture (int width, int height, int seed, float strength);

/** Overlays a grey texture onto the area with soft-light-like strength (darkens below 0.5, lightens above). */
void applyTexture (Graphics& g, const juce::Image& texture, Area area, float strength);

/** A plate with rounded corners: fill, top-left light, bevel highlight and bottom-right shade. */
void paintPlate (Graphics& g, Area area, float corner, Colour base, const juce::Image* texture, float textureStrength);

/** Soft contact shadow under an object (offset towards the bottom right). */
void dropShadow (Graphics& g, const juce::Path& shape, float radius, juce::Point<int> offset, float alpha);

/** Knob socket: a recessed collar with a top-left highlight, the shadow the cap casts and a tick scale
    over the knob's travel (7 to 5 o'clock). */
void paintKnobSocket (Graphics& g, juce::Point<float> centre, float capRadius, Colour plate, Colour ticks, int tickCount);

/** A round countersunk screw head. */
void paintScrew (Graphics& g, juce::Point<float> centre, float radius, float slotAngle);

/** Soft coloured bloom around a lit part. */
void paintBloom (Graphics& g, juce::Point<float> centre, float radius, Colour colour, float strength);

/** The surface behind a view: a dark base with texture and a soft spotlight from the top left. */
void paintBackdrop (Graphics& g, Colour base, const juce::Image& texture, float strength, juce::Point<float> spot);

/** A rectangle recessed into the surface (display windows, slots). */
void paintRecess (Graphics& g, Area area, float corner, Colour inside);

/** Renders a 992 x 576 design-space painter into a 1984 x 1152 picture. */
juce::Image renderView (const std::function<void (Graphics&)>& paint);

/** Cuts the region under a control out of a view picture: centred on the bounds, the given pixel size. */
juce::Image cropAt (const juce::Image& view, juce::Point<float> centre, int pixelWidth, int pixelHeight, float pixelsPerUnit = 2.0f);
} // namespace art

namespace art
{
/** A finished picture and the file name the views load it by. */
struct Picture
{
    juce::String fileName;
    juce::Image image;
};

std::vector<Picture> ampPictures (Kit& kit);
std::vector<Picture> pedalPictures (Kit& kit);
std::vector<Picture> rackPictures (Kit& kit);
std::vector<Picture> cabPictures (Kit& kit);
std::vector<Picture> iconPictures (Kit& kit);
std::vector<Picture> topBarPictures (Kit& kit);
} // namespace art
