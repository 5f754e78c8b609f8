/*
 * Renders one WAV file through GravlokAudioProcessor in fixed-size blocks and writes a stereo WAV.
 * Control runs straight down main: parse the arguments, read and perhaps resample the input, set
 * up the processor, feed it blocks until the tail has passed, then write the collected result.
 * Setup order matters, because layout, state and oversampling must all be in place before
 * prepareToPlay. Bad arguments and files that cannot be read or written end in usage(), which
 * supplies the exit code 2.
 */
#include "ProcessorSetup.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

// gravlok_render IN.wav OUT.wav [--preset FILE.orv] [--set id=value ...] [--block N] [--rate R] [--float]
//                [--oversampling off|2x|4x|8x]
// Runs a WAV through the real processor offline, the tail included, so a change can be heard and measured.
namespace
{
struct Options
{
    juce::File input, output;
    gravlok::tools::StateOptions state;
    int blockSize = 512;
    // Zero or less keeps the input file's own sample rate.
    double rate = 0.0;
    bool floatOutput = false;
    AmpCore::OversamplingChoice oversampling = AmpCore::defaultOversampling;
};

int usage (const juce::String& problem)
{
    std::cerr << problem << "\n"
              << "usage: gravlok_render IN.wav OUT.wav [--preset FILE.orv] [--set id=value ...] [--block N] [--rate R] [--float]\n"
              << "                      [--oversampling off|2x|4x|8x]\n";
    return 2;
}

bool parseArguments (const juce::StringArray& args, Options& options, juce::String& problem)
{
    juce::StringArray positional;

    // The callback can only say whether it took an option, so a bad oversampling name is
    // remembered here and reported once the walk is over.
    auto oversamplingKnown = true;

    // value() is called just by the options that carry a value; --float must not ask for one.
    // Returning false tells the walker that the option is not one of these.
    const auto takeOption = [&] (const juce::String& a, const std::function<juce::String()>& value)
    {
        if (a == "--oversampling")
        {
            const auto choice = AmpCore::findOversampling (value());
            oversamplingKnown = choice.has_value();
            options.oversampling = choice.value_or (AmpCore::defaultOversampling);
        }
        else if (a == "--block")
            options.blockSize = value().getIntValue();
        else if (a == "--rate")
            options.rate = value().getDoubleValue();
        else if (a == "--float")
            options.floatOutput = true;
        else
            return false;
        return true;
    };

    if (! gravlok::tools::walkArguments (args, options.state, positional, problem, takeOption))
        return false;

    if (! oversamplingKnown)
        return (problem = "--oversampling must be off, 2x, 4x or 8x"), false;

    if (positional.size() != 2)
        return (problem = "need IN.wav and OUT.wav"), false;

    // getIntValue gives 0 for text that does not start with a number, so "--block abc" is refused
    // here too.
    if (options.blockSize < 1 || options.blockSize > 65536)
        return (problem = "--block must be 1..65536"), false;

    // getChildFile keeps an absolute path as it is and resolves a relative one against the working
    // directory.
    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    return true;
}

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& in, double fromRate, double toRate)
{
    if (fromRate == toRate)
        return in;

    // Input samples consumed per output sample. From 44100 to 48000 Hz the ratio is 0.91875, so
    // 441 input samples become 480 output samples.
    const auto ratio = fromRate / toRate;
    juce::AudioBuffer<float> out (in.getNumChannels(), (int) std::ceil (in.getNumSamples() / ratio));
    out.clear();

    for (int ch = 0; ch < in.getNumChannels(); ++ch)
    {
        // The interpolator remembers the last samples it saw, so each channel needs a fresh one or
        // the first channel's end would leak into the second's start.
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, in.getReadPointer (ch), out.getWritePointer (ch), out.getNumSamples(), in.getNumSamples(), 0);
    }

    return out;
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that JUCE is running before the processor is made and shuts down after it
    // is destroyed.
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;
    juce::String problem;
    if (! parseArguments (args, options, problem))
        return usage (problem);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));
    if (reader == nullptr)
        return usage ("cannot read " + options.input.getFullPathName());

    // A file with more than two channels contributes just its first two.
    const auto inputChannels = (int) juce::jlimit (1u, 2u, reader->numChannels);
    juce::AudioBuffer<float> source (inputChannels, (int) reader->lengthInSamples);
    reader->read (&source, 0, source.getNumSamples(), 0, true, inputChannels > 1);

    const auto rate = options.rate > 0.0 ? options.rate : reader->sampleRate;
    source = resample (source, reader->sampleRate, rate);

    GravlokAudioProcessor processor;
    gravlok::tools::setLayout (processor, inputChannels);

    if (const auto failure = options.state.applyTo (processor); failure.isNotEmpty())
        return usage (failure);

    // After the preset: a state restore reads the choice too.
    processor.setOversampling (options.oversampling);
    processor.prepareToPlay (rate, options.blockSize);

    // The cap keeps an endless or very long tail from growing the file without limit: at 48000 Hz
    // it adds at most 1440000 samples.
    const auto tailSamples = (int) std::ceil (juce::jmin (processor.getTailLengthSeconds(), 30.0) * rate);
    const auto total = source.getNumSamples() + tailSamples;
    juce::AudioBuffer<float> result (2, total);
    juce::AudioBuffer<float> block (2, options.blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += options.blockSize)
    {
        const auto n = juce::jmin (options.blockSize, total - start);
        // The last block may be shorter: 1200 samples in blocks of 512 run as 512, 512 and 176.
        // The final true keeps the allocated memory when the size shrinks.
        block.setSize (2, n, false, false, true);
        // The block still holds the previous output. Clearing it gives silence in the tail, after
        // the input's last sample and in the second channel of a mono input.
        block.clear();

        for (int ch = 0; ch < inputChannels; ++ch)
            if (start < source.getNumSamples())
                block.copyFrom (ch, 0, source, ch, start, juce::jmin (n, source.getNumSamples() - start));

        processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            result.copyFrom (ch, start, block, ch, 0, n);
    }

    processor.releaseResources();

    // JUCE opens an existing file for appending, so an old render has to go first.
    options.output.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (options.output.createOutputStream());
    juce::WavAudioFormat wav;
    // A bit depth of 32 makes JUCE's WAV writer store floats. The stream is passed as a plain
    // pointer because the writer takes ownership only when it is created successfully; until then
    // the unique_ptr must keep it.
    std::unique_ptr<juce::AudioFormatWriter> writer (stream == nullptr ? nullptr
        : wav.createWriterFor (stream.get(), rate, 2, options.floatOutput ? 32 : 24, {}, 0));

    if (writer == nullptr)
        return usage ("cannot write " + options.output.getFullPathName());

    stream.release(); // the writer owns the stream now
    writer->writeFromAudioSampleBuffer (result, 0, result.getNumSamples());
    std::cout << "rendered " << result.getNumSamples() << " samples at " << rate << " Hz to "
              << options.output.getFullPathName() << "\n";
    return 0;
}
