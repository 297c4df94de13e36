/*
 * Tests the host tool's MIDI scheduling: note names and numbers become MIDI note numbers, and a
 * comma-separated note list becomes three-byte note-on and note-off events ordered by sample
 * position.
 */
#include "tools/host/MidiSchedule.h"

#include <gtest/gtest.h>

namespace
{

// -1 marks rejected text: numbers outside 0..127, names past G9, an unknown letter, a missing
// octave or trailing characters. The scale puts C4 at 60 and C-1 at 0.
TEST(HostMidiSchedule, NoteNamesAndNumbers)
{
    const struct
    {
        const char* text;
        int note;
    } cases[] = {
        {"60", 60},  {"0", 0},    {"127", 127}, {"128", -1}, {"C4", 60},  {"c4", 60},  {"C-1", 0},
        {"G9", 127}, {"G#9", -1}, {"A4", 69},   {"F#3", 54}, {"Bb2", 46}, {"Cb4", 59}, {"H4", -1},
        {"C", -1},   {"C4x", -1}, {"", -1},     {"-1", -1},  {"C10", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseNoteNumber(c.text), c.note) << c.text;
}

TEST(HostMidiSchedule, NoteListBecomesSortedNoteOnOffPairs)
{
    std::vector<ScheduledMidi> events;
    std::string error;
    ASSERT_TRUE(parseNoteList("C4, E4:90, G4:80:0.1:0.2", 1000.0, events, error)) << error;
    // C4 0..500, E4 500..1000, G4 100..300 (explicit start)
    const struct
    {
        long long position;
        int status;
        int note;
        int velocity;
    } expected[] = {{0, 0x90, 60, 100}, {100, 0x90, 67, 80}, {300, 0x80, 67, 0},
                    {500, 0x80, 60, 0}, {500, 0x90, 64, 90}, {1000, 0x80, 64, 0}};
    // At sample 500 the note-off of C4 comes before the note-on of E4, so at an equal position the
    // off is listed first.
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].samplePosition, expected[i].position) << i;
        EXPECT_EQ(events[i].bytes[0], expected[i].status) << i;
        EXPECT_EQ(events[i].bytes[1], expected[i].note) << i;
        EXPECT_EQ(events[i].bytes[2], expected[i].velocity) << i;
        EXPECT_EQ(events[i].size, 3) << i;
    }

    for (const char* wrong : {"C4:0", "C4:128", "C4:100:-1", "C4:100:0:x", "C4:1:2:3:4", "X4"})
    {
        events.clear();
        EXPECT_FALSE(parseNoteList(wrong, 1000.0, events, error)) << wrong;
    }
}

} // namespace
