#pragma once

#include "tools/host/HostedPlugin.h"
#include "tools/host/MidiSchedule.h"

#include <string>
#include <vector>

struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double seconds = 2.0;
    bool allChannels = false;
    bool realTimePace = false; // each block waits until its start time has come, as a live host's would
};

struct RenderResult
{
    long long frames = 0;
    int channelsWritten = 0;
    float peak = 0.0f;                 // over every output channel of the plug-in, written or not
    long long firstSoundingFrame = -1; // first frame with a nonzero sample on any channel; -1 for none
};

// Plays the events into a prepared plug-in block by block and writes the main pair (or every channel)
// to a 32-bit float WAV file. Returns false and fills `error` when the file cannot be written.
bool renderToWav(HostedPlugin& plugin, const std::vector<ScheduledMidi>& events,
                 const RenderSettings& settings, const std::string& wavPath, RenderResult& result,
                 std::string& error);

// Processes `numBlocks` blocks without writing anything; returns the peak of every output channel.
float processSilently(HostedPlugin& plugin, const std::vector<ScheduledMidi>& events, int blockSize,
                      int numBlocks);
