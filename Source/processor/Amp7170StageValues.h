#pragma once

/** The 7170 amplifier stage card's values. The card writes them on the message thread and
    raises the processor's stage-card flag; the next full settings refresh copies them into the
    engine settings. Not parameters and not saved: every processor starts from these defaults.
*/
struct Amp7170StageValues
{
    float s1 = 2.3f;
    float s2 = 1.3f;
    float s3 = 2.0f;
    bool s4StageOn = true;
    float s4Gain = 0.9f;
    float s4Sat = 2.3f;
    float s0Gain = 0.0f;
    float hpfAfterS1Hz = 150.0f;    // replaces "preampHighPassFreq" while the 7170 channel is selected
    float lpfAfterS1Hz = 7500.0f;   // replaces "preampLowPassFreq" while the 7170 channel is selected
    float stageFreqA = 350.0f;
    float stageFreqB = 2300.0f;
    float inverterGain = 1.1f;
    float stageGainC = 1.25f;
    float preBloomMult = 0.3f;
    float postBloomMult = 0.3f;
    bool newTriode = true;
    bool hideCabEqText = true;
    int midPosition = 4;            // "PRE S3", "POST S3", "POST BLOOM", "POST PI", "POST PA"
    int trebleMode = 0;             // "BELL", "SHELF"
};
