/*
 * Turns a text note list or a Standard MIDI File into ScheduledMidi events at absolute sample
 * positions. parseNoteList splits the list on commas, then each item on colons, and emits one
 * note-on and one note-off per item; readMidiFile takes the short messages of every track after
 * JUCE has turned ticks into seconds. Both append to the caller's vector and then stable-sort all
 * of it by position, so events already in it are merged in, and events at equal positions keep the
 * order they were added in.
 */
#include "tools/host/MidiSchedule.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace
{
// Blanks are dropped anywhere in the text, not only at the ends, so " C 4 " reads as "C4". A
// separator at either end, or two in a row, gives an empty part, and an empty text gives one empty
// part.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char c : text)
    {
        if (c == separator)
        {
            parts.push_back(current);
            current.clear();
        }
        else if (!std::isspace(static_cast<unsigned char>(c)))
        {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

// Only a whole, finite number from 0 to 3600 passes: the end pointer must reach the terminator, so
// "1.5s" fails.
bool parseSeconds(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(value) && value >= 0.0 && value <= 3600.0;
}

// Stable, so a note-off and a note-on at the same position stay in the order they were pushed.
void sortByPosition(std::vector<ScheduledMidi>& events)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const ScheduledMidi& a, const ScheduledMidi& b)
                     { return a.samplePosition < b.samplePosition; });
}

// Rounds to the nearest frame: 0.5 s at 44100 Hz gives 22050.
std::int64_t toSamples(double seconds, double sampleRate)
{
    return static_cast<std::int64_t>(std::llround(seconds * sampleRate));
}
} // namespace

int parseNoteNumber(const std::string& text)
{
    if (text.empty())
        return -1;
    // A leading digit means a plain MIDI number, from 0 to 127 with nothing after it.
    if (std::isdigit(static_cast<unsigned char>(text[0])))
    {
        char* end = nullptr;
        const long number = std::strtol(text.c_str(), &end, 10);
        return *end == '\0' && number >= 0 && number <= 127 ? static_cast<int>(number) : -1;
    }

    static constexpr int semitoneOfLetter[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G')
        return -1;
    int semitone = semitoneOfLetter[letter - 'A'];
    std::size_t position = 1;
    // Only a lowercase b is a flat sign; "CB4" reaches strtol with "B4" and is refused.
    if (position < text.size() && (text[position] == '#' || text[position] == 'b'))
        semitone += text[position++] == '#' ? 1 : -1;
    // A name without an octave, such as "C" or "F#", is refused.
    if (position >= text.size())
        return -1;
    char* end = nullptr;
    const long octave = std::strtol(text.c_str() + position, &end, 10);
    if (*end != '\0' || octave < -1 || octave > 9)
        return -1;
    // Example: "F#3" gives semitone 5 + 1 = 6 and (3 + 1) * 12 + 6 = 54; "C4" gives 60. "Cb-1"
    // gives -1 and "G#9" gives 128, and both are refused here.
    const long number = (octave + 1) * 12 + semitone;
    return number >= 0 && number <= 127 ? static_cast<int>(number) : -1;
}

bool parseNoteList(const std::string& list, double sampleRate, std::vector<ScheduledMidi>& events,
                   std::string& error)
{
    // A note without a start begins where the one before it ended, so "C4,E4" puts E4 at 0.5 s.
    double nextStart = 0.0;
    for (const auto& item : split(list, ','))
    {
        // Empty items, such as the one a trailing comma leaves, are skipped.
        if (item.empty())
            continue;
        const auto fields = split(item, ':');
        if (fields.size() > 4)
        {
            error = "too many fields in note '" + item + "'";
            return false;
        }
        const int note = parseNoteNumber(fields[0]);
        if (note < 0)
        {
            error = "not a note: '" + fields[0] + "'";
            return false;
        }
        long velocity = 100;
        if (fields.size() > 1 && !fields[1].empty())
        {
            char* end = nullptr;
            velocity = std::strtol(fields[1].c_str(), &end, 10);
            if (*end != '\0' || velocity < 1 || velocity > 127)
            {
                error = "velocity must be 1..127 in note '" + item + "'";
                return false;
            }
        }
        // Empty or missing fields take their defaults: velocity 100, start right after the
        // previous note, length 0.5 s.
        double start = nextStart;
        double length = 0.5;
        if ((fields.size() > 2 && !fields[2].empty() && !parseSeconds(fields[2], start)) ||
            (fields.size() > 3 && !fields[3].empty() && !parseSeconds(fields[3], length)))
        {
            error = "start and length must be seconds in note '" + item + "'";
            return false;
        }
        nextStart = start + length;

        ScheduledMidi on;
        on.samplePosition = toSamples(start, sampleRate);
        // Status bytes 0x90 and 0x80 put the note-on and the note-off on channel 1; the note-off
        // has velocity 0.
        on.bytes[0] = 0x90;
        on.bytes[1] = static_cast<std::uint8_t>(note);
        on.bytes[2] = static_cast<std::uint8_t>(velocity);
        on.size = 3;
        ScheduledMidi off = on;
        off.samplePosition = toSamples(start + length, sampleRate);
        off.bytes[0] = 0x80;
        off.bytes[2] = 0;
        events.push_back(on);
        events.push_back(off);
    }
    // Explicit starts can come in any order, so the list is sorted only once every item has been
    // added.
    sortByPosition(events);
    return true;
}

bool readMidiFile(const std::string& path, double sampleRate, std::vector<ScheduledMidi>& events,
                  std::string& error)
{
    // A relative path is taken from the current working directory.
    const juce::File file(
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str())));
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
    {
        error = "cannot open MIDI file " + path;
        return false;
    }
    juce::MidiFile midiFile;
    if (!midiFile.readFrom(stream, true))
    {
        error = "not a Standard MIDI File: " + path;
        return false;
    }
    // From here on, timestamps are seconds with the file's tempo changes applied.
    midiFile.convertTimestampTicksToSeconds();

    for (int track = 0; track < midiFile.getNumTracks(); ++track)
    {
        for (const auto* holder : *midiFile.getTrack(track))
        {
            const auto& message = holder->message;
            const int size = message.getRawDataSize();
            // ScheduledMidi holds at most three bytes, so only messages of one to three bytes are
            // kept.
            if (message.isMetaEvent() || message.isSysEx() || size < 1 || size > 3)
                continue;
            ScheduledMidi event;
            // A negative timestamp is clamped to the first frame.
            event.samplePosition = toSamples(std::max(0.0, message.getTimeStamp()), sampleRate);
            std::copy_n(message.getRawData(), size, event.bytes);
            event.size = size;
            events.push_back(event);
        }
    }
    sortByPosition(events);
    return true;
}
