#pragma once

#include <juce_core/juce_core.h>

namespace standalonetest
{
/** The channel set of these indices. */
inline juce::BigInteger bits (std::initializer_list<int> indices)
{
    juce::BigInteger result;

    for (auto i : indices)
        result.setBit (i);

    return result;
}
} // namespace standalonetest
