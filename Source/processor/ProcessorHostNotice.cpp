#include "processor/GravlokAudioProcessor.h"

// What tells the host that its project changed. A host marks a project modified by its own
// parameter edits, but only this notice reaches it for what lives in the saved state alone
// (the oversampling choice, the preset, user impulse responses), and an LV2 host that watches
// only the notice hears of the editor's parameter edits through it too.

void GravlokAudioProcessor::reportPlayerChange()
{
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void GravlokAudioProcessor::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (! gestureIsStarting)
        reportPlayerChange();
}
