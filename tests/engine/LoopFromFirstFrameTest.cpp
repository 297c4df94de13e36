// Loops that start at frame 0 repeat without a seam: once a note has wrapped from the loop end to
// frame 0, the interpolation reads the loop's last frame as the frame before frame 0, on every read
// path, in memory and streamed, while the note's first pass from frame 0 still reads silence before
// it. The reference plays the same periodic sample looped one loop length later, where the frames
// before the loop start are the loop's own and no wrap reaches frame 0.
#include "tests/engine/StreamingFixture.h"

#include "engine/VoiceFrameReadsWide.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace streaming_test;

namespace
{

// The ways a render reads its frames; each must give the same bits.
enum class RenderPath
{
    runsEightLanes,   // runs of samples, eight lanes at a time where the processor has AVX2
    runsFourLanes,    // runs of samples, four lanes at a time
    samplesInline,    // in-memory voices sample by sample, frames read inline
    plainVirtualCalls // every voice through renderNextSample
};

constexpr RenderPath memoryPaths[] = {RenderPath::runsEightLanes, RenderPath::runsFourLanes,
                                      RenderPath::samplesInline, RenderPath::plainVirtualCalls};
// A streaming pool renders sample by sample through renderNextSample only.
constexpr RenderPath streamedPaths[] = {RenderPath::runsEightLanes, RenderPath::runsFourLanes,
                                        RenderPath::plainVirtualCalls};

const char* nameOf(RenderPath path)
{
    switch (path)
    {
    case RenderPath::runsEightLanes:
        return "runs, eight lanes";
    case RenderPath::runsFourLanes:
        return "runs, four lanes";
    case RenderPath::samplesInline:
        return "sample by sample, inline";
    case RenderPath::plainVirtualCalls:
        return "plain";
    }
    return "?";
}

// The sample memory a note reads; each kind plays from memory and streamed.
struct SampleKind
{
    const char* name;
    bool int16;
    int channels;
};

constexpr SampleKind sampleKinds[] = {
    {"16-bit mono", true, 1},
    {"float stereo", false, 2},
};

// The samples are recorded at 44.1 kHz, their root key 60.
constexpr int fileRate = 44100;

struct Pitch
{
    const char* name;
    float engineRate;
    std::uint8_t note;
};

constexpr Pitch pitches[] = {
    {"44.1 kHz sample at 48 kHz", 48000.0f, 60},   // 0.91875 frames per sample
    {"whole steps", 44100.0f, 72},                 // 2
    {"fast, several wraps per run", 48000.0f, 84}, // 3.675
};

struct Loop
{
    const char* name;
    int length; // frames; the sample repeats with this period
    bool singleCycle;
};

constexpr Loop loops[] = {
    {"constant level, loop of 4,000 frames", 4000, false},
    {"single cycle of 32 frames", 32, true},
};

// Interleaved 16-bit frames with period `loop.length`, long enough for a loop one length later to read
// its frames after the loop end from the file too.
std::vector<std::int32_t> periodicSamples(const Loop& loop, int channels)
{
    const int frames = 2 * loop.length + 64;
    std::vector<std::int32_t> values;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            if (!loop.singleCycle)
            {
                values.push_back(c == 0 ? 16384 : -8192);
                continue;
            }
            const double phase = 2.0 * M_PI * i / loop.length + c * M_PI / 2.0;
            values.push_back(static_cast<std::int32_t>(std::lround(12000.0 * std::sin(phase))));
        }
    return values;
}

// Holds the voices to the four-lane reads while it lives.
class FourLaneReads
{
public:
    explicit FourLaneReads(bool hold) : held(hold)
    {
        if (held)
            voice_steps::useWideFrameReads(false);
    }
    ~FourLaneReads()
    {
        if (held)
            voice_steps::useWideFrameReads(true);
    }
    FourLaneReads(const FourLaneReads&) = delete;
    FourLaneReads& operator=(const FourLaneReads&) = delete;

private:
    bool held;
};

struct Rendered
{
    std::vector<float> left;
    std::vector<float> right;
};

// An engine of one voice, in memory or streamed, with one looping zone from `wav`, rendering by `path`.
class LoopPlayer
{
public:
    LoopPlayer(bool streaming, const SampleKind& kind, const Pitch& pitch, const std::filesystem::path& wav,
               std::uint64_t loopStart, std::uint64_t loopEnd, RenderPath renderPath)
        : path(renderPath)
    {
        engine = makeEngine({streaming, kind.int16, 256, 1});
        engine->setSampleRate(pitch.engineRate);
        engine->params.voiceMode = 2; // legato, for the retrigger below
        engine->updateParams();
        engine->serveRefillsInStep(true);
        engine->setPlainVoiceRendering(path == RenderPath::plainVirtualCalls);
        addZone(*engine, wav,
                [&](MZoneParams& z)
                {
                    z.loopMode = 2;
                    z.loopStart = loopStart;
                    z.loopEnd = loopEnd;
                });
    }

    // For the notes started from now on.
    void useInterpolationMode(std::int32_t mode) { engine->params.interpolationMode = mode; }

    void midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
    {
        engine->queueMidiMessage(status, data1, data2, 0);
    }

    // `samples` samples in blocks of `block`.
    Rendered render(int samples, int block = 500)
    {
        const FourLaneReads fourLanes(path == RenderPath::runsFourLanes);
        Rendered out{std::vector<float>(static_cast<std::size_t>(samples)),
                     std::vector<float>(static_cast<std::size_t>(samples))};
        for (int done = 0; done < samples; done += block)
        {
            const int count = std::min(block, samples - done);
            // An event at the block's last sample keeps the render sample by sample before it (the
            // last sample renders as a run): a note-off of a note nothing plays changes nothing else.
            if (path == RenderPath::samplesInline)
                engine->queueMidiMessage(0x80, 0, 0, count - 1);
            float* channels[2] = {out.left.data() + done, out.right.data() + done};
            engine->render(channels, 2, count);
        }
        return out;
    }

    // A fresh note in interpolation mode `mode` for `samples` samples, then silenced until the voice is
    // idle again, so that the next note starts fresh.
    Rendered play(std::uint8_t note, std::int32_t mode, int samples)
    {
        useInterpolationMode(mode);
        midi(0x90, note, 127);
        Rendered played = render(samples);
        midi(0xB0, 120, 0); // all sound off
        for (int block = 0; block < 100 && voice().isActive(); ++block)
            render(64);
        EXPECT_FALSE(voice().isActive());
        return played;
    }

    const MVoice& voice() const { return *engine->getVoice(0); }

private:
    RenderPath path;
    std::unique_ptr<MInstrument> engine;
};

std::vector<std::uint32_t> bitsOf(const std::vector<float>& samples)
{
    std::vector<std::uint32_t> bits(samples.size());
    std::memcpy(bits.data(), samples.data(), samples.size() * sizeof(float));
    return bits;
}

float peakOf(const Rendered& rendered)
{
    float peak = 0.0f;
    for (const auto* channel : {&rendered.left, &rendered.right})
        for (const float value : *channel)
            peak = std::max(peak, std::fabs(value));
    return peak;
}

// The first sample at which `actual` differs from `expected` by more than `tolerance`, or -1, leaving
// out reads within a rounding of a whole frame: there one loop's position may round onto the frame,
// which is then read as it is, and the other's not, and interpolation mode 2, whose curve does not pass
// through the frames, tells the two apart. `rate` is the frames per sample.
int firstDeparture(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance,
                   double rate)
{
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        const double position = static_cast<double>(i) * rate;
        const double offWhole = std::fabs(position - std::round(position));
        if (offWhole > 0.0 && offWhole < 1e-4)
            continue;
        if (std::fabs(actual[i] - expected[i]) > tolerance)
            return static_cast<int>(i);
    }
    return -1;
}

// Far below the smallest seam (0.2 % of the level), far above what the two loops' different positions
// change in the interpolation.
constexpr float seamTolerance = 1e-4f;

// Every read path of each source and the reference, each with the engine it keeps for every mode.
struct Players
{
    std::unique_ptr<LoopPlayer> reference;
    struct Source
    {
        bool streaming;
        std::vector<RenderPath> paths;
        std::vector<std::unique_ptr<LoopPlayer>> byPath;
    };
    std::vector<Source> sources;
};

Players makePlayers(const Loop& loop, const SampleKind& kind, const Pitch& pitch,
                    const std::filesystem::path& wav)
{
    const auto length = static_cast<std::uint64_t>(loop.length);
    Players players;
    players.reference = std::make_unique<LoopPlayer>(false, kind, pitch, wav, length, 2 * length,
                                                     RenderPath::plainVirtualCalls);
    players.sources.push_back({false, {std::begin(memoryPaths), std::end(memoryPaths)}, {}});
    players.sources.push_back({true, {std::begin(streamedPaths), std::end(streamedPaths)}, {}});
    for (auto& source : players.sources)
        for (const RenderPath path : source.paths)
            source.byPath.push_back(
                std::make_unique<LoopPlayer>(source.streaming, kind, pitch, wav, 0, length, path));
    return players;
}

// The note looped over frames 0 to loop.length in interpolation mode `mode` through every read path,
// in memory and streamed, against the reference looped one loop length later.
void expectNoSeam(Players& players, const Loop& loop, const Pitch& pitch, std::int32_t mode)
{
    // At least three wraps at the lowest rate.
    const int samples = 4 * loop.length + 1024;
    const Rendered expected = players.reference->play(pitch.note, mode, samples);
    const float tolerance = seamTolerance * peakOf(expected);
    ASSERT_GT(tolerance, 0.1f * seamTolerance);
    const double rate = players.reference->voice().getRate();
    // The samples read before the first wrap, with a margin.
    const int firstPass = static_cast<int>(loop.length / rate) - 1;

    for (auto& source : players.sources)
    {
        SCOPED_TRACE(source.streaming ? "streamed" : "in memory");
        std::vector<Rendered> byPath;
        for (std::size_t p = 0; p < source.paths.size(); ++p)
        {
            SCOPED_TRACE(nameOf(source.paths[p]));
            byPath.push_back(source.byPath[p]->play(pitch.note, mode, samples));
            const Rendered& actual = byPath.back();
            EXPECT_EQ(firstDeparture(actual.left, expected.left, tolerance, rate), -1);
            EXPECT_EQ(firstDeparture(actual.right, expected.right, tolerance, rate), -1);
            if (!source.streaming)
            {
                // The first pass reads silence before frame 0, as the reference does.
                const auto firstPassOf = [firstPass](const std::vector<float>& channel) {
                    return bitsOf({channel.begin(), channel.begin() + firstPass});
                };
                EXPECT_EQ(firstPassOf(actual.left), firstPassOf(expected.left));
                EXPECT_EQ(firstPassOf(actual.right), firstPassOf(expected.right));
            }
        }
        for (std::size_t p = 1; p < byPath.size(); ++p)
        {
            SCOPED_TRACE(std::string(nameOf(source.paths[p])) + " against " + nameOf(source.paths[0]));
            EXPECT_EQ(bitsOf(byPath[p].left), bitsOf(byPath[0].left));
            EXPECT_EQ(bitsOf(byPath[p].right), bitsOf(byPath[0].right));
        }
    }
}

} // namespace

TEST(LoopFromFirstFrame, RepeatsWithoutASeamAfterEachWrapOnEveryReadPath)
{
    test_support::TempFolder folder{"loop-from-first-frame"};
    int wavCount = 0;
    for (const Loop& loop : loops)
        for (const SampleKind& kind : sampleKinds)
        {
            const auto wav = folder / ("sample" + std::to_string(wavCount++) + ".wav");
            writeWav(wav, periodicSamples(loop, kind.channels), kind.channels, fileRate);
            for (const Pitch& pitch : pitches)
            {
                Players players = makePlayers(loop, kind, pitch, wav);
                for (std::int32_t mode = 0; mode <= 2; ++mode)
                {
                    SCOPED_TRACE(std::string(loop.name) + ", " + kind.name + ", " + pitch.name +
                                 ", interpolation mode " + std::to_string(mode));
                    expectNoSeam(players, loop, pitch, mode);
                }
            }
        }
}

// A legato retrigger keeps the note's position and with it the wrap; a fresh note on the same voice
// starts unwrapped, its first pass reading silence before frame 0 again.
TEST(LoopFromFirstFrame, ALegatoNoteKeepsTheWrapAndAFreshNoteStartsWithoutIt)
{
    test_support::TempFolder folder{"loop-from-first-frame-notes"};
    const Loop loop{"constant level", 4000, false};
    const Pitch pitch = pitches[0];
    const auto wav = folder / "constant.wav";
    writeWav(wav, periodicSamples(loop, 1), 1, fileRate);
    const auto length = static_cast<std::uint64_t>(loop.length);
    for (const RenderPath path : memoryPaths)
    {
        SCOPED_TRACE(nameOf(path));
        LoopPlayer player(false, sampleKinds[0], pitch, wav, 0, length, path);
        player.useInterpolationMode(1);
        player.midi(0x90, 60, 127);
        const Rendered first = player.render(3);
        const float level = first.left[2];
        // Up to the first wrap, which lands between frames 0 and 1 at a rate below 1.
        double before = player.voice().getPosition();
        while (player.voice().getPosition() >= before)
        {
            before = player.voice().getPosition();
            player.render(1, 1);
        }
        ASSERT_GT(player.voice().getPosition(), 0.0);
        ASSERT_LT(player.voice().getPosition(), 1.0);
        // The retrigger comes before the frame is read at that position.
        player.midi(0x90, 62, 127);
        EXPECT_NEAR(player.render(2).left[0], level, seamTolerance * level);

        player.midi(0x80, 62, 0);
        player.render(1000);
        ASSERT_FALSE(player.voice().isActive());
        player.midi(0x90, 60, 127);
        const Rendered again = player.render(3);
        EXPECT_EQ(bitsOf(again.left), bitsOf(first.left));
        // The first pass's sample between frames 0 and 1 shows the silence before frame 0.
        EXPECT_GT(std::fabs(again.left[1] - level), 10.0f * seamTolerance * level);
    }
}
