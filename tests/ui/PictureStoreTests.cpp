// The editor's picture store: one decode per picture while shared, the decoder's own pixels,
// and everything freed with the last share.
#include "ui/PictureStore.h"
#include "UiTestSupport.h"

#include <BinaryData.h>

namespace
{
using uitest::samePixels;

TEST (PictureStore, DecodesEachPictureOnceWithTheDecodersPixels)
{
    const auto store = PictureStore::share();
    EXPECT_EQ (PictureStore::share(), store);

    for (const auto* name : { "TUNER_ICON_png", "CAB_EQLED_ON_png", "CAB_SLIDER_GREEN_png", "GRA_ICON_AMP_ON_png" })
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;

        const auto picture = store->get (name);
        ASSERT_TRUE (picture.isValid()) << name;
        EXPECT_EQ (store->get (data, (size_t) size).getPixelData(), picture.getPixelData()) << name;
        EXPECT_TRUE (samePixels (picture, juce::ImageFileFormat::loadFrom (data, (size_t) size))) << name;
    }

    EXPECT_FALSE (store->get ("NO_SUCH_PICTURE_png").isValid());
    EXPECT_FALSE (store->get (nullptr, 10).isValid());
}

TEST (PictureStore, TheLastShareFreesThePictures)
{
    auto store = PictureStore::share();
    const auto picture = store->get ("TUNER_ICON_png");
    const std::weak_ptr<PictureStore> watch (store);
    store.reset();
    EXPECT_TRUE (watch.expired());

    // A new store decodes afresh; the picture a caller kept is its own and stays whole.
    const auto next = PictureStore::share();
    EXPECT_NE (next->get ("TUNER_ICON_png").getPixelData(), picture.getPixelData());
    EXPECT_TRUE (picture.isValid());
}
} // namespace
