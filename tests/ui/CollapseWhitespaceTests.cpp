/*
 * Checks that collapseWhitespace turns runs of blanks, multi-byte UTF-8 ones included, into one
 * space, trims both ends and leaves accented letters and empty input unchanged.
 */
#include "ui/CollapseWhitespace.h"

#include <gtest/gtest.h>

TEST (CollapseWhitespace, RunsBecomeOneSpaceAndEndsAreTrimmed)
{
    const auto input = juce::String::fromUTF8 ("  a \xc2\xa0\t b  ");
    EXPECT_EQ (collapseWhitespace (input), "a b");
    EXPECT_EQ (collapseWhitespace (juce::String::fromUTF8 ("x\xe2\x80\x87\xe2\x80\xafy")), "x y");
    EXPECT_EQ (collapseWhitespace (juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9")), juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ (collapseWhitespace ({}), juce::String());
}
