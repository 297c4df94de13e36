/*
 * Builds the demo phrase as the bytes of a Standard MIDI File. phraseNotes lists chord and melody
 * notes in ticks; makeDemoPhrase turns each note into a note-on and a note-off event, orders them
 * by tick, and writes them with delta times into a single track after a tempo and a time-signature
 * meta event. appendVariableLength and appendBig supply the file's two integer encodings. The
 * track is built before the header because the track chunk's length field needs its finished size.
 */
#include "tools/demo/DemoPhrase.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace demo
{
namespace
{
// This value is also written into the header's division field, so every tick count below is read
// against it.
constexpr int ticksPerQuarter = 480;
// A 4/4 bar is 1920 ticks.
constexpr int ticksPerBar = 4 * ticksPerQuarter;
constexpr int beatsPerMinute = 96;

struct Note
{
    int key;
    int velocity;
    int startTick;
    int lengthTicks;
};

struct Event
{
    int tick;
    std::uint8_t status;
    std::uint8_t key;
    std::uint8_t velocity;
};

// Writes `value` most significant byte first, keeping only its low `byteCount` bytes; for example
// 625000 in 3 bytes gives 0x09 0x89 0x68.
void appendBig(test_support::Bytes& out, std::uint32_t value, int byteCount)
{
    for (int i = byteCount - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Encodes `value` as a MIDI variable-length quantity: 7-bit groups are taken least significant
// first, then written most significant first with the high bit set on every byte but the last. For
// example 480 gives the groups 0x60 and 0x03, written as 0x83 0x60.
void appendVariableLength(test_support::Bytes& out, std::uint32_t value)
{
    std::uint8_t groups[5];
    int count = 0;
    // A do-while, so that a zero delta still writes its single byte 0x00; five groups cover all 32
    // bits.
    do
    {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    out.push_back(groups[0]);
}

std::vector<Note> phraseNotes()
{
    std::vector<Note> notes;
    // Each key of a chord has velocity 64, starts on the bar's first tick and lasts 1880 ticks, so
    // it ends 40 ticks before the next chord starts.
    const auto chord = [&](int bar, std::initializer_list<int> keys)
    {
        for (int key : keys)
            notes.push_back({key, 64, bar * ticksPerBar, ticksPerBar - 40});
    };
    chord(0, {48, 52, 55}); // C
    chord(1, {45, 48, 52}); // A minor
    chord(2, {41, 45, 48}); // F
    chord(3, {43, 47, 50}); // G
    chord(4, {36, 48, 52, 55});

    // Melody in quarter notes (length in quarters), from bar 0.
    struct MelodyNote
    {
        int key;
        int quarters;
    };
    // The quarters add up to 4 per row, 20 in all, so the melody spans the same five bars as the
    // chords.
    const MelodyNote melody[] = {
        {76, 1}, {74, 1}, {72, 1}, {67, 1}, // E D C G
        {69, 2}, {72, 1}, {76, 1},          // A C E
        {77, 1}, {76, 1}, {72, 1}, {69, 1}, // F E C A
        {71, 1}, {74, 1}, {79, 2},          // B D G
        {72, 4},                            // C
    };
    int tick = 0;
    int velocity = 96;
    for (const auto& note : melody)
    {
        // Each note is 30 ticks shorter than its slot, which leaves a gap before the next melody
        // note.
        notes.push_back({note.key, velocity, tick, note.quarters * ticksPerQuarter - 30});
        tick += note.quarters * ticksPerQuarter;
        // The velocities alternate 96, 84, 96 and so on, starting on the loud one.
        velocity = velocity == 96 ? 84 : 96;
    }
    return notes;
}
} // namespace

test_support::Bytes makeDemoPhrase()
{
    std::vector<Event> events;
    for (const auto& note : phraseNotes())
    {
        // Status 0x90 is a note-on and 0x80 a note-off, both on the first channel; the note-off
        // carries release velocity 64.
        events.push_back({note.startTick, 0x90, static_cast<std::uint8_t>(note.key),
                          static_cast<std::uint8_t>(note.velocity)});
        events.push_back({note.startTick + note.lengthTicks, 0x80, static_cast<std::uint8_t>(note.key), 64});
    }
    // At equal ticks, note-offs first, so that a repeated key is not cut by its own earlier note.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b)
                     { return a.tick != b.tick ? a.tick < b.tick : a.status < b.status; });

    test_support::Bytes track;
    // Every event in the track, meta events included, is preceded by a delta time; here it is 0
    // for the tempo event.
    appendVariableLength(track, 0);
    // At 96 beats per minute this is 625000 microseconds per quarter, written below in three
    // bytes.
    const std::uint32_t microsecondsPerQuarter = 60000000 / beatsPerMinute;
    track.insert(track.end(), {0xFF, 0x51, 0x03});
    appendBig(track, microsecondsPerQuarter, 3);
    appendVariableLength(track, 0);
    // Time-signature data: numerator 4, denominator as the power of two 2, 24 MIDI clocks per
    // metronome click and 8 thirty-second notes per quarter.
    track.insert(track.end(), {0xFF, 0x58, 0x04, 4, 2, 24, 8}); // 4/4
    int previousTick = 0;
    for (const auto& event : events)
    {
        // Deltas are never negative because the events were sorted by tick.
        appendVariableLength(track, static_cast<std::uint32_t>(event.tick - previousTick));
        previousTick = event.tick;
        track.insert(track.end(), {event.status, event.key, event.velocity});
    }
    // The end-of-track meta event closes the track.
    appendVariableLength(track, 0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    // The header chunk always has a 6-byte body: format, track count and division.
    test_support::Bytes file{'M', 'T', 'h', 'd'};
    appendBig(file, 6, 4);
    appendBig(file, 0, 2); // format 0
    appendBig(file, 1, 2); // one track
    appendBig(file, ticksPerQuarter, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    appendBig(file, static_cast<std::uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

} // namespace demo
