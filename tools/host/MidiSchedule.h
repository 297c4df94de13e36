#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One short MIDI message at an absolute sample position of the rendering.
struct ScheduledMidi
{
    std::int64_t samplePosition = 0;
    std::uint8_t bytes[3]{};
    int size = 0;
};

// Parses "NOTE[:VELOCITY[:START[:LENGTH]]],..." into note-on/note-off pairs on channel 1, sorted by
// position. Returns false and fills `error` on a malformed list.
bool parseNoteList(const std::string& list, double sampleRate, std::vector<ScheduledMidi>& events,
                   std::string& error);

// Reads the channel messages of a Standard MIDI File (all tracks merged, tempo map applied), sorted by
// position. System-exclusive and meta events are left out.
bool readMidiFile(const std::string& path, double sampleRate, std::vector<ScheduledMidi>& events,
                  std::string& error);

// A note number from "60", "C4", "F#3", "Bb2" (C4 = 60); -1 when the text is none.
int parseNoteNumber(const std::string& text);
