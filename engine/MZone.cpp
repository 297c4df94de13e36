/*
 * Manages one sample zone of an instrument: it opens the zone's sound file, holds its frames in
 * memory as int16 or float, and derives envelope, gain and pan values from the zone's and its
 * group's parameters. openSample reads the file's format and loop data, then loads either every
 * frame or, when streaming, only a head block of streamBufferLength frames. The file is closed
 * after each fill and reopened by path for every later read. prepareAfterLoad clamps start, end
 * and loop points to the held frames and, for streaming zones, refills the pre-loop buffer before
 * the head. streamBlock fills later blocks, wrapping at the loop end and fading each pass into the
 * frames before loopStart.
 */
#include "engine/MZone.h"

#include "engine/MEmbeddedSoundFile.h"
#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MWaveFile.h"
#include "engine/RelaxedAccess.h"
#include "platform/EngineClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace
{
// One-pole coefficient per sample for a time constant of `ms` at `rate` Hz.
float coefficientForTime(float ms, float rate)
{
    // Example: 10 ms at 48,000 Hz spans 480 samples, giving 1 - exp(-1/480), about 0.00208.
    return 1.0f - std::exp(-1.0f / (ms * rate / 1000.0f));
}

// A 16-bit value from float maths: truncated toward zero, saturated, 0 for a non-finite value.
std::int16_t toInt16Truncated(float value)
{
    // The negated comparisons also catch NaN, which maps to 0; -infinity saturates low and
    // +infinity saturates high.
    if (!(value > -32768.0f))
        return std::isnan(value) ? 0 : -32768;
    if (!(value < 32767.0f))
        return 32767;
    return static_cast<std::int16_t>(value);
}

std::uint64_t readSamples(MSoundFile& file, std::int16_t* destination, std::uint64_t frames)
{
    return file.readInt16(destination, frames);
}

std::uint64_t readSamples(MSoundFile& file, float* destination, std::uint64_t frames)
{
    return file.readFloat(destination, frames);
}

template <typename Sample> Sample crossfadeValue(Sample value, float t, float preLoop);

template <> float crossfadeValue(float value, float t, float preLoop)
{
    return value * (1.0f - t) + t * preLoop;
}

template <> std::int16_t crossfadeValue(std::int16_t value, float t, float preLoop)
{
    // The sample's own share is truncated to a whole value before the pre-loop share, scaled from
    // float range by 32768, is added.
    const float own = static_cast<float>(static_cast<std::int32_t>(static_cast<float>(value) * (1.0f - t)));
    // Example: value 1000 at t = 0.25 keeps 750, and a pre-loop 0.5 adds 0.25 x 16384 = 4096,
    // giving 4846.
    return toInt16Truncated(own + t * (preLoop * 32768.0f));
}
} // namespace

// Streaming, sample width and block length are read from the instrument once, here; later changes
// to those instrument params do not reach this zone.
MZone::MZone(MInstrument& owner)
    : instrument(owner), isStreaming(relaxedLoad(owner.params.streamingEnabled) != 0),
      uses16Bit(relaxedLoad(owner.params.stream16Bit) != 0),
      streamBufferLength(relaxedLoad(owner.params.streamBufferLength))
{
}

MZone::MZone(MInstrument& owner, const std::string& path, std::FILE* container, std::int64_t offset)
    : MZone(owner)
{
    openSample(path, container, offset);
}

MZone::~MZone()
{
    // Stops the owning instrument's voices before this zone's buffers are released.
    instrument.stopAllVoices();
}

void MZone::markUsed()
{
    lastUsedTime.store(platform::engineTimeMs(), std::memory_order_relaxed);
}

bool MZone::openSample(const std::string& path, std::FILE* container, std::int64_t offset)
{
    // Old frames are freed and loaded is cleared first, so any failure below leaves an empty,
    // unloaded zone.
    freeMemory();
    loaded = false;
    // A container means the sample is embedded inside it at offset; otherwise path names a WAV
    // file.
    if (container != nullptr)
        soundFile = std::make_unique<MEmbeddedSoundFile>();
    else
        soundFile = std::make_unique<MWaveFile>();
    const bool opened = soundFile->open(path, container, offset);
    isMono = soundFile->getNumChannels() == 1;
    if (!opened)
        return false;

    channelCount = soundFile->getNumChannels();
    sampleRate = soundFile->getSampleRate();
    fileFrames = soundFile->getNumFrames();
    // Channel counts outside 1 to 2 are refused, since frames are held as one or two interleaved
    // values.
    if (channelCount < 1 || channelCount > 2)
    {
        soundFile->close();
        return false;
    }

    // end is the index of the last frame, and 0 for an empty file.
    params.end = fileFrames > 0 ? fileFrames - 1 : 0;
    params.loopMode = 0;
    params.attack = 0.0f;
    params.decay = 0.0f;
    params.sustain = 0.0f;
    params.release = 100.0f;
    // A loop in the file turns on loop mode 2 with its points; without one, the loop spans the
    // whole sample up to end.
    if (soundFile->hasLoop())
    {
        params.loopMode = 2;
        params.loopStart = soundFile->getLoopStart();
        params.loopEnd = soundFile->getLoopEnd();
    }
    else
    {
        params.loopStart = 0;
        params.loopEnd = params.end;
    }
    if (soundFile->hasUnityNote())
        params.rootKey = soundFile->getUnityNote();

    // Streaming zones hold only the head block and others hold every frame; in both cases the file
    // is closed afterwards.
    const bool filled = isStreaming ? preloadHead() : loadAll();
    soundFile->close();
    if (!filled)
    {
        freeMemory();
        return false;
    }
    updateDerived();
    loaded = true;
    return true;
}

bool MZone::allocateMemory(std::uint64_t frames)
{
    // Freeing first means a failed allocation leaves no buffer rather than the old one.
    freeMemory();
    const auto channels = static_cast<std::uint64_t>(channelCount);
    std::uint64_t values = 0;
    // The limit uses sizeof(float), the wider element, for both sample types. Example: 1,000
    // stereo frames need 2,000 values.
    if (frames == 0 || channels == 0 || __builtin_mul_overflow(frames, channels, &values) ||
        values > std::numeric_limits<std::size_t>::max() / sizeof(float))
        return false;
    if (uses16Bit)
    {
        int16Samples.reset(new (std::nothrow) std::int16_t[values]);
        int16Frames = int16Samples.get();
        if (int16Frames == nullptr)
            return false;
    }
    else
    {
        floatSamples.reset(new (std::nothrow) float[values]);
        floatFrames = floatSamples.get();
        if (floatFrames == nullptr)
            return false;
    }
    // lastHeldFrame is frames - 1, which cannot underflow because zero frames were refused above.
    frameStride = channels;
    heldFrames = frames;
    lastHeldFrame = frames - 1;
    return true;
}

void MZone::freeMemory()
{
    int16Frames = nullptr;
    floatFrames = nullptr;
    frameStride = 1;
    heldFrames = 0;
    lastHeldFrame = 0;
    int16Samples.reset();
    floatSamples.reset();
}

bool MZone::reopenForReading()
{
    if (soundFile == nullptr)
        return false;
    soundFile->reopen();
    // A file changed on disk since it was opened must not write a different frame width.
    return soundFile->isOpen() && soundFile->getNumChannels() == channelCount;
}

bool MZone::loadAll()
{
    if (soundFile == nullptr || !soundFile->isOpen())
        return false;
    // Samples shorter than two frames are padded with silence, so that every zone has two frames.
    const std::uint64_t frames = std::max<std::uint64_t>(fileFrames, 2);
    if (!allocateMemory(frames))
        return false;
    soundFile->seek(0);
    if (uses16Bit)
        fillWhole(int16Samples.get(), frames);
    else
        fillWhole(floatSamples.get(), frames);
    soundFile->close();
    return true;
}

bool MZone::preloadHead()
{
    if (!reopenForReading())
        return false;
    // streamRead writes every frame of the block.
    if (streamBufferLength < 1 || !allocateMemory(static_cast<std::uint64_t>(streamBufferLength)))
    {
        soundFile->close();
        return false;
    }
    if (uses16Bit)
        streamRead(params.start, int16Samples.get());
    else
        streamRead(params.start, floatSamples.get());
    soundFile->close();
    markUsed();
    return true;
}

bool MZone::prepareAfterLoad()
{
    // The clamps assume at least two frames; shorter samples are held padded to two.
    const std::uint64_t n = std::max<std::uint64_t>(fileFrames, 2);
    MZoneParams& p = params;
    // Example: 1,000 frames with end 5,000 and start 2,000 become end 999 and start 998, so start
    // stays below end.
    if (p.end >= n)
        p.end = n - 1;
    if (p.start >= n)
        p.start = n - 1;
    if (p.end == 0)
        p.end = 1;
    if (p.start >= p.end)
        p.start = p.end - 1;
    // The loop is then kept inside start to end, with loopStart at least one frame before loopEnd.
    if (p.loopEnd > p.end)
        p.loopEnd = p.end;
    if (p.loopStart < p.start)
        p.loopStart = p.start;
    if (p.loopEnd == 0)
        p.loopEnd = 1;
    if (p.loopStart >= p.loopEnd)
        p.loopStart = p.loopEnd - 1;

    // Non-streaming zones already hold every frame, so they need only the clamps.
    if (!loaded || !isStreaming)
        return loaded;
    // The pre-loop frames come first: the head's own loop passes fade into them too.
    fillPreLoopBuffer();
    if (!preloadHead())
    {
        freeMemory();
        loaded = false;
    }
    return loaded;
}

void MZone::fillPreLoopBuffer()
{
    preLoopBuffer.reset();
    preLoopFrames = 0;
    // Only crossfade modes above 0 combined with loop mode 2 or higher get a buffer; otherwise
    // crossfadeLoop fades toward silence through the null buffer.
    if (params.crossfadeMode <= 0 || params.loopMode < 2)
        return;
    const auto length = static_cast<std::uint64_t>(getCrossfadeLength());
    const auto channels = static_cast<std::uint64_t>(channelCount);
    // The buffer is zero-filled and always float, whatever the zone's sample width. A loop
    // starting fewer than length frames into the file therefore fades toward silence.
    preLoopBuffer.reset(new (std::nothrow) float[length * channels]());
    preLoopFrames = preLoopBuffer != nullptr ? length : 0;
    if (preLoopBuffer == nullptr || params.loopStart < length)
        return;
    if (!reopenForReading())
        return;
    // The buffer ends at the frame just before loopStart, which the last faded frame of each pass
    // approaches.
    soundFile->seek(params.loopStart - length);
    readSamples(*soundFile, preLoopBuffer.get(), length);
    soundFile->close();
}

std::int32_t MZone::getCrossfadeLength() const
{
    // Mode 2 gives 9600 frames and mode 3 gives maxCrossfadeLength; every other value gives 4800.
    switch (params.crossfadeMode)
    {
    case 2:
        return 9600;
    case 3:
        return maxCrossfadeLength;
    default:
        return 4800;
    }
}

std::uint64_t MZone::streamRead(std::uint64_t position, std::int16_t* destination)
{
    // A type that does not match the held width writes nothing and returns position unchanged.
    if (!uses16Bit)
        return position;
    return streamBlock(position, destination);
}

std::uint64_t MZone::streamRead(std::uint64_t position, float* destination)
{
    if (uses16Bit)
        return position;
    return streamBlock(position, destination);
}

template <typename Sample>
std::uint64_t MZone::readFrames(Sample* destination, std::uint64_t frames, std::uint64_t offsetFrames)
{
    const auto channels = static_cast<std::uint64_t>(channelCount);
    Sample* target = destination + offsetFrames * channels;
    std::uint64_t delivered = 0;
    if (soundFile != nullptr && soundFile->isOpen())
        delivered = std::min(readSamples(*soundFile, target, frames), frames);
    // Frames the file does not deliver are silence rather than what the buffer held before.
    std::fill(target + delivered * channels, target + frames * channels, Sample{});
    return delivered;
}

template <typename Sample> void MZone::fillWhole(Sample* destination, std::uint64_t frames)
{
    // Reads fileFrames rather than frames, so the padding frames beyond the file stay silent.
    readFrames(destination, fileFrames, 0);
    const auto channels = static_cast<std::uint64_t>(channelCount);
    std::fill(destination + fileFrames * channels, destination + frames * channels, Sample{});
}

std::uint64_t MZone::fadeLength() const
{
    // The pre-loop buffer's own length, should the record's mode change after the buffer was filled.
    return preLoopBuffer != nullptr ? preLoopFrames : static_cast<std::uint64_t>(getCrossfadeLength());
}

template <typename Sample>
void MZone::crossfadeLoop(Sample* destination, std::uint64_t first, std::uint64_t count)
{
    const auto channels = static_cast<std::uint64_t>(channelCount);
    const std::uint64_t length = fadeLength();
    count = std::min(count, length);
    const float* preLoop = preLoopBuffer.get();
    for (std::uint64_t i = 0; i < count; ++i)
    {
        // t rises from 0 toward 1 but never reaches it, so the first faded frame keeps its own
        // value.
        const float t = static_cast<float>(i) / static_cast<float>(count);
        // k indexes the tail of the pre-loop buffer. Example: length 4800 and count 50 give k from
        // 4750 to 4799, lining the last faded frame up with the frame just before loopStart.
        const std::uint64_t k = length - count + i;
        Sample* frame = destination + (first + i) * channels;
        for (std::uint64_t channel = 0; channel < channels; ++channel)
        {
            const float target = preLoop != nullptr ? preLoop[k * channels + channel] : 0.0f;
            frame[channel] = crossfadeValue(frame[channel], t, target);
        }
    }
}

template <typename Sample> std::uint64_t MZone::streamBlock(std::uint64_t position, Sample* destination)
{
    // Nothing is written when the block cannot be laid out, and returning position leaves the
    // caller's place unchanged.
    if (destination == nullptr || streamBufferLength < 1 || channelCount < 1)
        return position;
    const auto blockFrames = static_cast<std::uint64_t>(streamBufferLength);
    const auto channels = static_cast<std::uint64_t>(channelCount);
    // When the file cannot be reopened, each read below fills its span with silence and reports
    // zero frames.
    const bool usable = reopenForReading();

    const std::uint64_t loopStart = params.loopStart;
    const std::uint64_t loopEnd = params.loopEnd;
    // looping needs loop mode 2 or higher and a non-empty loop. Example: loop 100 to 300 folds
    // position 650 to 100 + 350 % 200 = 250.
    const bool looping = params.loopMode >= 2 && loopEnd > loopStart;
    const bool crossfading = params.crossfadeMode > 0;
    std::uint64_t next = position;

    // A block that starts at the loop end begins with a whole pass, faded like every other pass; one
    // that starts beyond it is folded into the loop.
    if (looping && position > loopEnd)
        position = loopStart + (position - loopEnd) % (loopEnd - loopStart);

    auto read = [&](std::uint64_t at, std::uint64_t frames, std::uint64_t offset) -> std::uint64_t
    {
        if (!usable)
        {
            std::fill(destination + offset * channels, destination + (offset + frames) * channels, Sample{});
            return 0;
        }
        soundFile->seek(at);
        return readFrames(destination, frames, offset);
    };

    // A block that ends exactly at the loop end is laid out like one that runs past it: its last
    // frames fade like every segment before a jump back, and the next block starts at loopStart.
    if (!looping || blockFrames < loopEnd - position)
    {
        // Without a loop, or with the loop end more than a block away, the block is one straight
        // read, and next advances by what the file delivered.
        next = position + read(position, blockFrames, 0);
    }
    else
    {
        // Example: loop 100 to 300, position 250 and a 512-frame block give first 50, rest 462,
        // two whole passes and a 62-frame part.
        const std::uint64_t loopLength = loopEnd - loopStart;
        const std::uint64_t first = loopEnd - position; // 0 <= first <= blockFrames
        const std::uint64_t rest = blockFrames - first;
        const std::uint64_t whole = rest / loopLength;
        const std::uint64_t part = rest % loopLength;

        if (first > 0)
        {
            read(position, first, 0);
            if (crossfading)
            {
                const std::uint64_t fade = std::min(first, fadeLength());
                // The fade covers the last frames before the jump back, at most fadeLength of
                // them.
                crossfadeLoop(destination, first - fade, fade);
            }
        }
        std::uint64_t written = first;
        if (whole > 0)
        {
            // Every pass holds the same frames with the same fade: read one, copy the others.
            const std::uint64_t passStart = written;
            read(loopStart, loopLength, written);
            if (crossfading)
            {
                const std::uint64_t fade = std::min(loopLength, fadeLength());
                crossfadeLoop(destination, passStart + loopLength - fade, fade);
            }
            written += loopLength;
            // Continuing the example, the pass read at offset 50 is copied to offset 250, leaving
            // written at 450.
            for (std::uint64_t pass = 1; pass < whole; ++pass, written += loopLength)
                std::memcpy(destination + written * channels, destination + passStart * channels,
                            loopLength * channels * sizeof(Sample));
        }
        next = loopStart;
        if (part > 0)
            next = loopStart + read(loopStart, std::min(part, blockFrames - written), written);
        else if (usable)
            soundFile->seek(loopStart);
    }

    if (usable)
        soundFile->close();
    markUsed();
    return next;
}

void MZone::updateDerived()
{
    const float rate = instrument.getSampleRate();

    float attackScale = 1.0f, decayScale = 1.0f, releaseScale = 1.0f, sustainOffsetDb = 0.0f;
    float groupVolume = 0.0f, groupPan = 0.0f;
    if (group != nullptr)
    {
        const MGroupParams& g = group->params;
        attackScale = relaxedLoad(g.attackScale);
        decayScale = relaxedLoad(g.decayScale);
        releaseScale = relaxedLoad(g.releaseScale);
        // Example: a group sustainScale of 1.5 adds (1.5 - 1) x 30 = 15 dB, though the sum is then
        // capped at 0 dB.
        sustainOffsetDb = (relaxedLoad(g.sustainScale) - 1.0f) * 30.0f;
        groupVolume = relaxedLoad(g.volume);
        groupPan = relaxedLoad(g.pan);
    }

    const float attack = relaxedLoad(params.attack) * attackScale;
    float decay = relaxedLoad(params.decay) * decayScale;
    float release = relaxedLoad(params.release) * releaseScale;
    const float sustainDb = std::min(0.0f, relaxedLoad(params.sustain) + sustainOffsetDb);

    // A sustain below 0 dB with no decay time gets a 1 ms decay; release is likewise forced to 1
    // ms unless loop mode is 1.
    if (sustainDb < 0.0f && decay == 0.0f)
        decay = 1.0f;
    if (release <= 0.0f && relaxedLoad(params.loopMode) != 1)
        release = 1.0f;

    // An attack of zero gives coefficient 1, and a decay or release of zero gives 0.
    relaxedStore(attackCoef, attack > 0.0f ? coefficientForTime(attack, rate) : 1.0f);
    relaxedStore(decayCoef, decay > 0.0f ? coefficientForTime(decay, rate) : 0.0f);
    relaxedStore(releaseCoef, release > 0.0f ? coefficientForTime(release, rate) : 0.0f);
    // Example: a sustain of -6 dB gives a gain of about 0.501.
    relaxedStore(sustainGain, std::pow(10.0f, sustainDb / 20.0f));

    const float volumeDb = relaxedLoad(params.volume) + groupVolume;
    // A group volume of -30 dB or lower silences the zone outright instead of attenuating it.
    const bool groupSilenced = group != nullptr && groupVolume <= -30.0f;
    relaxedStore(volumeGain, groupSilenced ? 0.0f : std::pow(10.0f, volumeDb / 20.0f));

    const float pan = std::clamp(relaxedLoad(params.pan) + groupPan, -1.0f, 1.0f);
    // Panning only lowers the far side. Example: pan -0.5 gives left 1 and right 0.5; pan 0.25
    // gives right 1 and left 0.75.
    if (pan <= 0.0f)
    {
        relaxedStore(panLeft, 1.0f);
        relaxedStore(panRight, std::fabs(pan + 1.0f));
    }
    else
    {
        relaxedStore(panRight, 1.0f);
        relaxedStore(panLeft, std::fabs(1.0f - pan));
    }
}
