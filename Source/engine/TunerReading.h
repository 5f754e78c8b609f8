#pragma once

#include <cstdint>

/** The tuner's published result; written by the tuner thread and copied by readers, both under
    the processor's tuner mutex. */
struct TunerReading
{
    bool valid = false;
    float frequencyHz = 0.0f;
    std::int32_t midiNote = 0;
    float cents = 0.0f;
    float confidence = 0.0f;
    float signalLevel = 0.0f;
    double timestamp = 0.0;
};
