/*
 * Keeps three process-wide lists of animation entries, one each for timed flashes, attack/release
 * flashes and hover glides, and turns elapsed time into progress, levels and colours. Starting
 * calls add or restart an entry and ask for a repaint, painters then read the state by component,
 * and the periodic calls repaint what still runs and drop what ended. The lists have no lock, so
 * all calls must come from one thread. Entries hold weak references and never keep a component
 * alive.
 */
#include "AnimationRegistries.h"

#include <atomic>
#include <vector>

namespace
{
using ComponentRef = juce::WeakReference<juce::Component>;

// One entry serves either a text change or a colour fade, told apart by isText. A component has at
// most one, so starting either kind replaces the other.
struct TimedFlash
{
    ComponentRef target;
    juce::uint32 startMs = 0;
    juce::int32 durationMs = 1;
    juce::Colour fromColour, toColour;
    juce::String fromText, toText;
    bool isText = false;
};

struct FlashEnvelope
{
    ComponentRef target;
    juce::uint32 startMs = 0;
    juce::int32 attackMs = 50;
    juce::int32 releaseMs = 300;
};

// Unlike flashes, a hover entry does not expire: it stays until its component is deleted or
// purged, and amount carries the glide from tick to tick.
struct HoverState
{
    ComponentRef target;
    bool includeChildren = false;
    bool forced = false;
    float amount = 0.0f;
};

std::vector<TimedFlash>& timedFlashes()     { static std::vector<TimedFlash> entries; return entries; }
std::vector<FlashEnvelope>& flashEnvelopes() { static std::vector<FlashEnvelope> entries; return entries; }
std::vector<HoverState>& hoverStates()       { static std::vector<HoverState> entries; return entries; }

std::function<juce::uint32()>& clockOverride()
{
    static std::function<juce::uint32()> clock;
    return clock;
}

juce::uint32 nowMs()
{
    if (const auto& clock = clockOverride())
        return clock();

    return juce::Time::getMillisecondCounter();
}

// The unsigned subtraction survives the counter's wrap at 32 bits: from 0xfffffff0 to 0x10 gives
// 32. A start later than now gives a negative result, which callers must expect.
juce::int32 elapsedSince (juce::uint32 startMs, juce::uint32 now)
{
    return (juce::int32) (now - startMs);
}

// The pointer goes into the vector, so it is valid only until an entry is added or erased. A null
// component finds nothing, which keeps it from matching entries whose component was deleted.
template <typename Entry>
Entry* findEntry (std::vector<Entry>& entries, const juce::Component* component)
{
    if (component == nullptr)
        return nullptr;

    for (auto& entry : entries)
        if (entry.target.get() == component)
            return &entry;

    return nullptr;
}

bool isInside (const juce::Component* component, const juce::Component* root)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (c == root)
            return true;

    return false;
}

// Call this while root still has its children, since membership is found by walking up the
// parents. With a null root only the entries of deleted components go.
template <typename Entry>
void purge (std::vector<Entry>& entries, const juce::Component* root)
{
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [root] (const Entry& e) { return e.target == nullptr || isInside (e.target.get(), root); }),
                   entries.end());
}

// Restarts the component's entry or adds one; the caller fills in the texts or colours. The
// duration is at least 1 ms, so progress never divides by zero.
TimedFlash& timedFlashFor (juce::Component* component, juce::uint32 now, int durationMs)
{
    auto& entries = timedFlashes();
    auto* entry = findEntry (entries, component);

    if (entry == nullptr)
    {
        TimedFlash fresh;
        fresh.target = component;
        entry = &entries.emplace_back (std::move (fresh));
    }

    entry->startMs = now;
    entry->durationMs = juce::jmax (durationMs, 1);
    return *entry;
}

// The end is exclusive: a 200 ms flash runs from 0 to 199 ms. Getters test this themselves, so an
// ended flash reads as absent even before the sweep erases it.
bool isRunning (const TimedFlash& flash, juce::uint32 now)
{
    const auto elapsed = elapsedSince (flash.startMs, now);
    return flash.startMs != 0 && elapsed >= 0 && elapsed < flash.durationMs;
}
} // namespace

void setAnimationClock (std::function<juce::uint32()> clock)
{
    clockOverride() = std::move (clock);
}

juce::uint32 readAnimationClock()
{
    static std::atomic<juce::uint32> lastClockMs { 0 };
    const auto now = nowMs();
    const auto moved = elapsedSince (lastClockMs.load(), now);

    // A small step back leaves the cell alone, a large one is taken as a new time base: with 5000
    // stored, 4500 changes nothing, but 3000 is stored. The caller gets the current reading either
    // way.
    if (moved > 0 || moved < -1000)
        lastClockMs = now;

    return now;
}

//==============================================================================
void startTextFlash (juce::Component* component, juce::String fromText, juce::String toText, int durationMs)
{
    if (component == nullptr)
        return;

    auto& flash = timedFlashFor (component, nowMs(), durationMs);
    flash.fromText = std::move (fromText);
    flash.toText = std::move (toText);
    flash.isText = true;
    component->repaint();
}

void startColourFlash (juce::Component* component, juce::Colour fromColour, juce::Colour toColour, int durationMs)
{
    if (component == nullptr)
        return;

    auto& flash = timedFlashFor (component, nowMs(), durationMs);
    flash.fromColour = fromColour;
    flash.toColour = toColour;
    // The entry may be reused from a text flash, so its old texts are cleared.
    flash.fromText.clear();
    flash.toText.clear();
    flash.isText = false;
    component->repaint();
}

bool getTextFlash (juce::Component* component, juce::String& fromText, juce::String& toText, float& progress)
{
    const auto now = nowMs();
    const auto* flash = findEntry (timedFlashes(), component);

    if (flash == nullptr || ! flash->isText || ! isRunning (*flash, now))
        return false;

    fromText = flash->fromText;
    toText = flash->toText;
    progress = juce::jlimit (0.0f, 1.0f, (float) elapsedSince (flash->startMs, now) / (float) flash->durationMs);
    return true;
}

bool getColourFlash (juce::Component* component, juce::Colour& colour)
{
    const auto now = nowMs();
    const auto* flash = findEntry (timedFlashes(), component);

    if (flash == nullptr || ! isRunning (*flash, now))
        return false;

    const auto progress = flash->durationMs < 1 ? 1.0f
                        : juce::jlimit (0.0f, 1.0f, (float) elapsedSince (flash->startMs, now) / (float) flash->durationMs);
    colour = flash->fromColour.interpolatedWith (flash->toColour, progress);
    return true;
}

void sweepTimedFlashes()
{
    const auto now = nowMs();
    auto& entries = timedFlashes();

    // Going backwards lets an entry be erased without skipping the one that moves into its place.
    for (auto i = (int) entries.size(); --i >= 0;)
    {
        auto& flash = entries[(size_t) i];

        if (flash.target != nullptr && elapsedSince (flash.startMs, now) < flash.durationMs)
            flash.target->repaint();
        else
            entries.erase (entries.begin() + i);
    }
}

//==============================================================================
void triggerFlash (juce::Component* component)
{
    if (component == nullptr)
        return;

    const auto now = nowMs();
    auto& entries = flashEnvelopes();

    // A second trigger restarts the envelope from zero instead of adding another entry.
    if (auto* entry = findEntry (entries, component))
        *entry = { component, now, 50, 300 };
    else
        entries.push_back ({ component, now, 50, 300 });

    component->repaint();
}

// Rises linearly over the attack, then falls over the release. With 50 and 300 ms, the level is
// 0.5 at 25 ms, 1 at 50 ms, 0.5 again at 200 ms and 0 from 350 ms on.
float getFlashLevel (juce::Component* component)
{
    const auto* flash = findEntry (flashEnvelopes(), component);

    if (flash == nullptr || flash->startMs == 0)
        return 0.0f;

    const auto elapsed = elapsedSince (flash->startMs, nowMs());

    if (elapsed <= 0 || elapsed >= flash->attackMs + flash->releaseMs)
        return 0.0f;

    if (elapsed < flash->attackMs)
        return juce::jlimit (0.0f, 1.0f, (float) elapsed / (float) flash->attackMs);

    return juce::jlimit (0.0f, 1.0f, 1.0f - (float) (elapsed - flash->attackMs) / (float) flash->releaseMs);
}

void tickFlashes()
{
    const auto now = nowMs();
    auto& entries = flashEnvelopes();

    for (auto i = (int) entries.size(); --i >= 0;)
    {
        auto& flash = entries[(size_t) i];

        if (flash.target != nullptr && elapsedSince (flash.startMs, now) < flash.attackMs + flash.releaseMs)
            flash.target->repaint();
        else
            entries.erase (entries.begin() + i);
    }
}

//==============================================================================
void registerHover (juce::Component* component, bool includeChildren)
{
    // A component already registered keeps its first includeChildren and its current amount.
    if (component != nullptr && findEntry (hoverStates(), component) == nullptr)
        hoverStates().push_back ({ component, includeChildren, false, 0.0f });
}

void setHoverForced (juce::Component* component, bool forced)
{
    if (component == nullptr)
        return;

    // Makes sure an entry exists, so the lookup below cannot return null.
    registerHover (component, true);
    findEntry (hoverStates(), component)->forced = forced;
    component->repaint();
}

float getHoverAmount (juce::Component* component, bool valueWhenAbsent)
{
    if (const auto* hover = findEntry (hoverStates(), component))
        return juce::jlimit (0.0f, 1.0f, hover->amount);

    return valueWhenAbsent ? 1.0f : 0.0f;
}

juce::Colour hoverInterpolatedColour (juce::Component* component, bool valueWhenAbsent, juce::Colour a, juce::Colour b)
{
    return a.interpolatedWith (b, getHoverAmount (component, valueWhenAbsent));
}

// The step is linear and clamped at the target, so it never overshoots: a 0.016 s tick moves about
// 0.107, and a full glide takes ten such ticks.
float glideToward (float current, float target, float dtSeconds)
{
    const auto step = dtSeconds / 0.15f;
    return current < target ? juce::jmin (current + step, target) : juce::jmax (current - step, target);
}

void tickHoverAnimations (float dtSeconds)
{
    static bool tickedBefore = false;
    static juce::uint32 lastTickMs = 0;
    const auto now = nowMs();

    // The last tick time is shared by all callers. If a second editor ticks 1 ms after the first,
    // its 0.016 s is cut to 0.001 s; a clock that went back gives 0.
    if (tickedBefore)
        dtSeconds = juce::jmax (0.0f, juce::jmin (dtSeconds, (float) elapsedSince (lastTickMs, now) / 1000.0f));

    tickedBefore = true;
    lastTickMs = now;

    auto& entries = hoverStates();

    for (auto i = (int) entries.size(); --i >= 0;)
    {
        auto& hover = entries[(size_t) i];
        auto* component = hover.target.get();

        if (component == nullptr)
        {
            entries.erase (entries.begin() + i);
            continue;
        }

        // A disabled component glides to 0 even while forced or under the mouse.
        const auto wanted = ! component->isEnabled() ? 0.0f
                          : (hover.forced || component->isMouseOver (hover.includeChildren)) ? 1.0f
                                                                                             : 0.0f;
        const auto previous = hover.amount;
        hover.amount = glideToward (hover.amount, wanted, dtSeconds);

        // Components at rest are not repainted, so idle entries cost only this check.
        if (std::abs (hover.amount - previous) > 0.001f)
            component->repaint();
    }
}

void purgeAnimationRegistries (juce::Component* root)
{
    purge (hoverStates(), root);
    purge (flashEnvelopes(), root);
    purge (timedFlashes(), root);
}
