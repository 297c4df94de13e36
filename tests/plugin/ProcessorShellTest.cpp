/*
 * Tests the fixed behaviour of the CTQR processor that the plug-in entry point createPluginFilter
 * builds. The tests cover the constant answers it gives the host, its sixteen stereo output buses
 * and which layouts it accepts, and a silent block rendered without allocating. They also cover
 * what construction does to process or thread state: the open-file limit, the floating-point
 * control register and the default look-and-feel. Each test builds its own instance through
 * makeProcessor, so tests share only that process-wide state. The file-limit test restores the
 * saved limit itself, and the look-and-feel test unwinds the default by destroying its instances
 * in order.
 */
#include "plugin/CTQR.h"

#include "tests/plugin/ProcessorTestEnvironment.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <xmmintrin.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace
{

// Casts the host entry point's result to CTQR so the tests can reach its members, and puts it in a
// unique_ptr so each instance is destroyed at the end of its scope.
std::unique_ptr<CTQR> makeProcessor()
{
    return std::unique_ptr<CTQR>(static_cast<CTQR*>(createPluginFilter()));
}

TEST(ProcessorShell, AnswersTheHostsFixedQuestions)
{
    auto processor = makeProcessor();
    EXPECT_EQ(processor->getName(), "QUILTON Zezuduv v1");
    EXPECT_EQ(processor->pluginName, "QUILTON Zezuduv v1");
    EXPECT_EQ(processor->vendorName, "Farrowdene");
    EXPECT_EQ(processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(processor->acceptsMidi());
    EXPECT_FALSE(processor->producesMidi());
    EXPECT_FALSE(processor->isMidiEffect());
    EXPECT_TRUE(processor->hasEditor());
    // An instance built this way exposes no parameters, and its instrument index is -1 rather than
    // any valid index.
    EXPECT_EQ(processor->getParameters().size(), 0);
    EXPECT_EQ(processor->getCurrentInstrumentIndex(), -1);
    EXPECT_FALSE(processor->isLoading());
    EXPECT_TRUE(processor->lastLoadSucceeded);
    // Every meter starts at exactly zero before any block has been processed.
    for (const float peak : processor->meterPeaks)
        EXPECT_EQ(peak, 0.0f);
}

TEST(ProcessorShell, HasSixteenNamedStereoOutputsAndNoInput)
{
    auto processor = makeProcessor();
    EXPECT_EQ(processor->getBusCount(true), 0);
    EXPECT_EQ(processor->getTotalNumInputChannels(), 0);
    // This is an ASSERT because the loop below calls getBus for indices 0 to 15, which must all
    // exist.
    ASSERT_EQ(processor->getBusCount(false), 16);
    // Sixteen stereo buses make 16 × 2 = 32 output channels.
    EXPECT_EQ(processor->getTotalNumOutputChannels(), 32);
    for (int i = 0; i < 16; ++i)
    {
        const auto* bus = processor->getBus(false, i);
        // Bus 0 is named "Main" and bus i ≥ 1 is named "Aux i", so bus 3 is "Aux 3".
        EXPECT_EQ(bus->getName(), i == 0 ? juce::String("Main") : "Aux " + juce::String(i));
        EXPECT_EQ(bus->getCurrentLayout(), juce::AudioChannelSet::stereo()) << i;
        EXPECT_TRUE(bus->isEnabled()) << i;
    }
}

TEST(ProcessorShell, AcceptsALayoutExactlyWhenTheMainOutputIsStereo)
{
    auto processor = makeProcessor();
    using Set = juce::AudioChannelSet;
    // Only the main bus decides: any non-stereo main layout is refused, while mono, disabled or
    // quadraphonic aux buses are all accepted.
    const struct
    {
        const char* what;
        Set main;
        Set aux;
        bool accepted;
    } cases[] = {
        {"all stereo", Set::stereo(), Set::stereo(), true},
        {"mono main", Set::mono(), Set::stereo(), false},
        {"5.1 main", Set::create5point1(), Set::stereo(), false},
        {"disabled main", Set::disabled(), Set::stereo(), false},
        {"mono aux", Set::stereo(), Set::mono(), true},
        {"disabled aux", Set::stereo(), Set::disabled(), true},
        {"quadraphonic aux", Set::stereo(), Set::quadraphonic(), true},
    };
    for (const auto& c : cases)
    {
        // Each layout gives the main bus first, then 15 copies of the aux setting, which makes
        // sixteen buses as the processor has.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add(c.main);
        for (int aux = 1; aux < 16; ++aux)
            layout.outputBuses.add(c.aux);
        EXPECT_EQ(processor->checkBusesLayoutSupported(layout), c.accepted) << c.what;
    }
    // The host's own way in: a refused layout leaves the buses as they were.
    auto mono = processor->getBusesLayout();
    // This copies the live layout and changes only bus 0 to mono, so the refusal can be blamed on
    // the main bus alone.
    mono.outputBuses.getReference(0) = Set::mono();
    EXPECT_FALSE(processor->setBusesLayout(mono));
    EXPECT_EQ(processor->getChannelLayoutOfBus(false, 0), Set::stereo());
}

TEST(ProcessorShell, RendersSilenceWithoutAllocatingAndPassesNoMidiOn)
{
    auto processor = makeProcessor();
    processor->prepareToPlay(48000.0, 256);
    // All 32 channels are filled with 0.5 first, so a zero magnitude afterwards shows that
    // processBlock overwrote every sample.
    juce::AudioBuffer<float> buffer(32, 256);
    for (int channel = 0; channel < 32; ++channel)
        for (int i = 0; i < 256; ++i)
            buffer.setSample(channel, i, 0.5f);
    juce::MidiBuffer midi;
    midi.ensureSize(64);
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 10);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 200);

    long allocations = 0;
    {
        // The counter lives only for the processBlock call, and its count is read before the
        // counter is destroyed.
        const test_support::ScopedAllocationCounter counter;
        processor->processBlock(buffer, midi);
        allocations = counter.allocations();
    }
    EXPECT_EQ(allocations, 0);
    // getMagnitude over samples 0 to 256 of all channels is the peak absolute value, so 0 means
    // every sample is silent.
    EXPECT_EQ(buffer.getMagnitude(0, 256), 0.0f);
    // The note-on and note-off are consumed and none is passed on to the host.
    EXPECT_TRUE(midi.isEmpty());
    processor->releaseResources();
}

TEST(ProcessorShell, EntryRaisesTheOpenFileLimitBeforeConstruction)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    // The soft limit is lowered to 256 first, or to the hard limit if that is lower, so that a
    // raise made by construction is visible.
    limit.rlim_cur = std::min<rlim_t>(256, limit.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

    // Building and destroying one instance is enough, because the limit stays raised afterwards.
    makeProcessor().reset();
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The expected soft limit is 2048, capped by the hard limit.
    EXPECT_EQ(limit.rlim_cur, std::min<rlim_t>(2048, limit.rlim_max));
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

TEST(ProcessorShell, SetsFlushToZeroOnTheConstructingThread)
{
    bool flushToZero = false;
    bool denormalsAreZero = false;
    std::unique_ptr<CTQR> processor;
    std::thread constructing(
        [&]
        {
            // The control register is per thread, so clearing both tested bits on a fresh thread
            // means any set bit afterwards comes from construction, and the test thread's register
            // is never touched.
            _mm_setcsr(_mm_getcsr() & ~0x8040u);
            processor = makeProcessor();
            flushToZero = (_mm_getcsr() & 0x8000u) != 0;
            denormalsAreZero = (_mm_getcsr() & 0x0040u) != 0;
        });
    constructing.join();
    EXPECT_TRUE(flushToZero);
    EXPECT_TRUE(denormalsAreZero);
}

TEST(ProcessorShell, DefaultLookAndFeelPassesToTheNewestLiveInstance)
{
    auto older = makeProcessor();
    // Construction installs the instance's own lookAndFeel as the process-wide default.
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &older->lookAndFeel);
    EXPECT_EQ(older->lookAndFeel.findColour(juce::TextButton::buttonColourId), juce::Colour(0xFFFFFAFA));
    EXPECT_EQ(older->lookAndFeel.findColour(juce::ScrollBar::thumbColourId), juce::Colour(0xFFD3D3D3));
    EXPECT_EQ(older->lookAndFeel.findColour(juce::ProgressBar::backgroundColourId), juce::Colour(0xFF00FFFF));
    EXPECT_EQ(older->lookAndFeel.findColour(juce::ProgressBar::foregroundColourId), juce::Colour(0xFF87CEEB));

    // The newest live instance takes over the default from older ones.
    auto newer = makeProcessor();
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &newer->lookAndFeel);

    // Destroying an instance whose look-and-feel is not the default changes nothing.
    auto middle = makeProcessor();
    auto newest = makeProcessor();
    // Destroying a middle instance, whose look-and-feel is not the default, leaves the default
    // with the newest instance.
    middle.reset();
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &newest->lookAndFeel);

    newest.reset();
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &newer->lookAndFeel);
    newer.reset();
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &older->lookAndFeel);

    const auto* dying = &older->lookAndFeel;
    older.reset();
    // Only the saved address is compared, and the destroyed object is never dereferenced.
    EXPECT_NE(&juce::LookAndFeel::getDefaultLookAndFeel(), dying);
    // JUCE's own default is usable again.
    EXPECT_TRUE(
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::TextButton::buttonColourId).isOpaque());
}

TEST(ProcessorShell, SurvivesRepeatedCreationAndDestructionWithItsEditor)
{
    // Twenty full cycles run: build, prepare, render, open the editor, close the editor and
    // release. A teardown that broke later instances would show up in a later cycle.
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        auto processor = makeProcessor();
        processor->prepareToPlay(44100.0, 128);
        juce::AudioBuffer<float> buffer(32, 128);
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_GT(editor->getWidth(), 0);
        // The editor is destroyed before releaseResources and before the processor goes out of
        // scope.
        editor.reset();
        processor->releaseResources();
    }
}

TEST(ProcessorShell, PlaceholderEditorPaintsTheNeutralPanel)
{
    auto processor = makeProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditor());
    const auto image = editor->createComponentSnapshot(editor->getLocalBounds());
    // The expected colour is the same value the look-and-feel returns for the scroll-bar thumb.
    EXPECT_EQ(image.getPixelAt(1, 1), juce::Colour(0xFFD3D3D3));
}

TEST(ProcessorShell, DefaultInstrumentFolderLiesNextToTheModule)
{
    auto processor = makeProcessor();
    // The expected folder sits next to the running executable and is named after its base name
    // plus ".instruments", so ".../tests" gives ".../tests.instruments".
    const auto executable = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    EXPECT_EQ(processor->instrumentFolders,
              executable.getSiblingFile(executable.getFileNameWithoutExtension() + ".instruments")
                  .getFullPathName());
}

} // namespace
