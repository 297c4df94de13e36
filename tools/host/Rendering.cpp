/*
 * Drives a prepared plug-in block by block over a fixed number of frames and either writes what it
 * produces to a WAV file or drops it. runBlocks hands each block the events that fall inside it,
 * with positions made relative to the block start, tracks the peak and the first sounding frame,
 * and passes the block to a consumer: renderToWav's consumer writes it, and processSilently's does
 * nothing. Events must already be sorted by position, since they are taken from the front in a
 * single pass.
 */
#include "tools/host/Rendering.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace
{
// First frame of the block with a nonzero sample on any channel, or -1.
int firstSoundingFrame(const juce::AudioBuffer<float>& block, int frames)
{
    // Frames form the outer loop, so the earliest frame on any channel wins, not the first channel
    // that sounds.
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            if (block.getSample(channel, frame) != 0.0f)
                return frame;
    return -1;
}

// Waits until the wall clock has reached `frame` at `sampleRate` since `startMs`.
void waitForBlockStart(double startMs, long long frame, double sampleRate)
{
    // Example: frame 48000 at 48000 Hz is due 1000 ms after the start. The sleep drops fractions
    // of a millisecond, and a block that is already late does not wait at all.
    const double dueMs = startMs + static_cast<double>(frame) * 1000.0 / sampleRate;
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (dueMs > now)
        juce::Thread::sleep(static_cast<int>(dueMs - now));
}

// Runs the plug-in over [0, totalFrames) and hands every processed block to `consume`; with a pace
// rate above 0, no faster than real time at that rate.
template <typename Consumer>
float runBlocks(HostedPlugin& plugin, const std::vector<ScheduledMidi>& events, int blockSize,
                long long totalFrames, Consumer&& consume, long long* firstSound = nullptr,
                double paceSampleRate = 0.0)
{
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    // At least one channel, so the buffer can be allocated even when the plug-in reports no
    // outputs.
    const int numChannels = std::max(1, plugin.numOutputChannels());
    juce::AudioBuffer<float> block(numChannels, blockSize);
    std::vector<ScheduledMidi> blockEvents;
    std::size_t nextEvent = 0;
    float peak = 0.0f;

    for (long long start = 0; start < totalFrames; start += blockSize)
    {
        // The last block may be short: 1000 frames with blocks of 512 gives 512 and then 488.
        const int frames = static_cast<int>(std::min<long long>(blockSize, totalFrames - start));
        if (paceSampleRate > 0.0)
            waitForBlockStart(startMs, start, paceSampleRate);
        blockEvents.clear();
        while (nextEvent < events.size() && events[nextEvent].samplePosition < start + frames)
        {
            auto event = events[nextEvent++];
            // Positions become block-relative; an event whose position lies before the block start
            // is clamped to its first frame.
            event.samplePosition = std::max<long long>(0, event.samplePosition - start);
            blockEvents.push_back(event);
        }

        // Cleared so that a plug-in that writes nothing leaves silence rather than the previous
        // block's output.
        block.clear();
        plugin.process(block.getArrayOfWritePointers(), frames, blockEvents);
        for (int channel = 0; channel < plugin.numOutputChannels(); ++channel)
            peak = std::max(peak, block.getMagnitude(channel, 0, frames));
        // The first sound is recorded once; after that, later blocks are not scanned.
        if (firstSound != nullptr && *firstSound < 0)
        {
            const int frame = firstSoundingFrame(block, frames);
            if (frame >= 0)
                *firstSound = start + frame;
        }
        consume(block, start, frames);
    }
    return peak;
}
} // namespace

bool renderToWav(HostedPlugin& plugin, const std::vector<ScheduledMidi>& events,
                 const RenderSettings& settings, const std::string& wavPath, RenderResult& result,
                 std::string& error)
{
    // The length is extended so the last event is followed by at least one full block: a last
    // event at 96100 with blocks of 512 gives at least 96612 frames.
    long long totalFrames = std::llround(settings.seconds * settings.sampleRate);
    if (!events.empty())
        totalFrames = std::max<long long>(totalFrames, events.back().samplePosition + settings.blockSize);

    // Only the first two channels are written unless allChannels is set; a mono plug-in writes
    // one.
    const int channelsToWrite =
        settings.allChannels ? plugin.numOutputChannels() : std::min(2, plugin.numOutputChannels());
    const auto file =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(wavPath.c_str()));
    file.getParentDirectory().createDirectory();
    // Deleted first so the stream starts an empty file rather than adding to an old one.
    file.deleteFile();

    std::unique_ptr<juce::FileOutputStream> stream = file.createOutputStream();
    // channelsToWrite is 0 when the plug-in reports no outputs, which is refused here.
    if (stream == nullptr || channelsToWrite < 1)
    {
        error = "cannot write " + wavPath;
        return false;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), settings.sampleRate, static_cast<unsigned int>(channelsToWrite), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a WAV file with " + std::to_string(channelsToWrite) + " channels";
        return false;
    }
    // The writer now owns the stream; it is released only after the writer exists, so on the
    // failure path above the stream is still freed here.
    static_cast<void>(stream.release()); // the writer owns it now

    // Once a write fails, written stays false, but the blocks keep running so the peak and the
    // first sound still cover the whole length.
    bool written = true;
    result.peak = runBlocks(
        plugin, events, settings.blockSize, totalFrames,
        [&](const juce::AudioBuffer<float>& block, long long, int frames)
        { written = writer->writeFromAudioSampleBuffer(block, 0, frames) && written; },
        &result.firstSoundingFrame, settings.realTimePace ? settings.sampleRate : 0.0);
    // Destroying the writer finishes the file and closes the stream it owns before the result is
    // reported.
    writer.reset();

    result.frames = totalFrames;
    result.channelsWritten = channelsToWrite;
    if (!written)
        error = "writing " + wavPath + " failed";
    return written;
}

float processSilently(HostedPlugin& plugin, const std::vector<ScheduledMidi>& events, int blockSize,
                      int numBlocks)
{
    // Runs without pacing and without tracking the first sound; only the peak comes back.
    return runBlocks(plugin, events, blockSize, static_cast<long long>(blockSize) * numBlocks,
                     [](const juce::AudioBuffer<float>&, long long, int) {});
}
