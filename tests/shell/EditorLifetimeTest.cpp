// The editor closed while other threads are busy with the processor: the audio thread mirroring host
// MIDI, a load reporting progress, and host parameters asking for refreshes. Nothing may reach the
// closed editor (the sanitizer builds run these), and the host MIDI ring hands over its events whole.
#include "plugin/EditorMidiMirror.h"
#include "tests/shell/EditorTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
using namespace editor_test;

constexpr int cycles = 20;

TEST(EditorMidiMirror, QueuesWhileEnabledInOrderUpToItsCapacity)
{
    EditorMidiMirror mirror;
    const std::uint8_t note[] = {0x90, 60, 100};
    EXPECT_FALSE(mirror.push(note, 3)); // no editor shown

    mirror.setEnabled(true);
    std::vector<std::vector<std::uint8_t>> drained;
    const auto drain = [&]
    {
        drained.clear();
        mirror.drain([&](const EditorMidiMirror::Event& event)
                     { drained.emplace_back(event.bytes.begin(), event.bytes.begin() + event.size); });
    };
    const std::uint8_t bend[] = {0xE0, 0, 64};
    const std::uint8_t two[] = {0x80, 61};
    EXPECT_TRUE(mirror.push(note, 3));
    EXPECT_TRUE(mirror.push(bend, 3));
    EXPECT_TRUE(mirror.push(two, 2));
    EXPECT_FALSE(mirror.push(note, 0));
    EXPECT_FALSE(mirror.push(note, 4));
    drain();
    EXPECT_EQ(drained, (std::vector<std::vector<std::uint8_t>>{{0x90, 60, 100}, {0xE0, 0, 64}, {0x80, 61}}));

    for (std::size_t i = 0; i < EditorMidiMirror::capacity; ++i)
        ASSERT_TRUE(mirror.push(note, 3)) << i;
    EXPECT_FALSE(mirror.push(bend, 3)); // full: dropped
    drain();
    EXPECT_EQ(drained.size(), EditorMidiMirror::capacity);

    // What a closed editor left behind is not shown by the next one.
    mirror.push(note, 3);
    mirror.setEnabled(false);
    EXPECT_FALSE(mirror.push(note, 3));
    mirror.setEnabled(true);
    drain();
    EXPECT_TRUE(drained.empty());
}

TEST(EditorMidiMirror, HandsEventsFromTheAudioThreadToTheMessageThreadWhole)
{
    EditorMidiMirror mirror;
    mirror.setEnabled(true);
    constexpr int events = 16000; // each numbered in the 14 data bits of one controller event
    std::vector<int> accepted;
    std::atomic<bool> pushed{false};
    std::thread audio(
        [&]
        {
            for (int i = 0; i < events; ++i)
            {
                const std::uint8_t bytes[] = {0xB0, static_cast<std::uint8_t>(i & 0x7F),
                                              static_cast<std::uint8_t>((i >> 7) & 0x7F)};
                if (mirror.push(bytes, 3))
                    accepted.push_back(i);
            }
            pushed = true;
        });
    std::vector<int> received;
    const auto drain = [&]
    {
        mirror.drain([&](const EditorMidiMirror::Event& event)
                     { received.push_back(event.bytes[1] | event.bytes[2] << 7); });
    };
    while (!pushed.load())
        drain();
    audio.join();
    drain();
    EXPECT_EQ(received, accepted);
}

TEST_F(EditorTest, ClosesWhileTheAudioThreadMirrorsHostEvents)
{
    ASSERT_NO_FATAL_FAILURE(loadInstrument(
        layoutOf("<Button 2=\"10\" 10=\"60\"/><knob 2=\"201\"/><keyboard y=\"100\" width=\"300\"/>")));
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> block(2, blockSize);
            juce::MidiBuffer events;
            for (int i = 0; !stop.load(); ++i)
            {
                events.clear();
                events.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
                events.addEvent(juce::MidiMessage::controllerEvent(1, 1, i & 0x7F), 10);
                events.addEvent(juce::MidiMessage::noteOff(1, 60), 100);
                processor->processBlock(block, events);
                ++blocks;
            }
        });
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        openEditor();
        const int seen = blocks.load();
        ASSERT_TRUE(pumpUntil([&] { return blocks.load() > seen + 2; }));
        takeNotices();
        editor.reset();
        const int closedAt = blocks.load();
        ASSERT_TRUE(pumpUntil([&] { return blocks.load() > closedAt + 2; }));
    }
    stop = true;
    audio.join();
}

TEST_F(EditorTest, ClosesWhileALoadReportsProgressAndWhileRefreshesArePending)
{
    // Many zones, so that a load reports progress many times.
    test_support::InstrumentFile file;
    file.layoutXml = layoutOf("<knob 2=\"2\"/>");
    auto& group = file.addGroup("G");
    for (int zone = 0; zone < 400; ++zone)
    {
        std::string sampleName = "z";
        sampleName += std::to_string(zone);
        group.addZone(sampleName, test_support::SampleRecord::mono(std::vector<float>(256, 0.25f)));
    }
    file.writeTo(folder / "Many.zrk");
    file.instrumentName = "Other";
    file.writeTo(folder / "Other.zrk");

    std::atomic<bool> stop{false};
    // Host automation and group changes ask for refreshes from a thread of their own.
    std::thread host(
        [&]
        {
            while (!stop.load())
            {
                processor->requestEditorRefresh();
                processor->activeGroupsChanged();
            }
        });
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        processor->loadInstrument(
            -1, library_test::pathText(folder / (cycle % 2 == 0 ? "Many.zrk" : "Other.zrk")));
        openEditor();
        takeNotices();
        editor->handleAsyncUpdate();
        editor.reset();
        ASSERT_TRUE(pumpUntilIdle(*processor));
        openEditor();
        takeNotices();
        editor.reset();
    }
    stop = true;
    host.join();
}

} // namespace
