#include "views/UserIRScan.h"

namespace UserIRScan
{
Candidates collectCandidates (const juce::Array<juce::File>&, const Limits&) { return {}; }
Job makeJob (const Candidates&, const Limits&) { return {}; }
Result scan (const Job&, const std::atomic<bool>&, const std::function<void (int, int)>&) { return {}; }
bool declaredChunksFitFile (const juce::File&) { return false; }
juce::String getDisplayNameForPath (const juce::String& path) { return path; }
juce::String makeNoValidCabsMessage (const juce::String&) { return {}; }
juce::String makePermissionMessage (const juce::String&, const juce::String&) { return {}; }
juce::String messageForNoCandidates (const Candidates&, const juce::String&) { return {}; }
juce::String messageForResult (const Result&, const juce::String&) { return {}; }
} // namespace UserIRScan
