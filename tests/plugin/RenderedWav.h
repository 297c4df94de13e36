#pragma once

// The channels of a 32-bit float WAV file as the headless host renders it (plain or extensible format).
#include "tests/plugin/HostProcess.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace end_to_end
{

struct RenderedChannels
{
    std::vector<std::vector<float>> channels;
    std::vector<unsigned char> data; // the data chunk as stored, for bit-exact comparisons

    float peak(std::size_t channel) const
    {
        float peak = 0.0f;
        for (const float value : channels.at(channel))
            peak = std::max(peak, std::fabs(value));
        return peak;
    }
};

// The channels a host run rendered into `file`; a failed run, or a file that is not such a WAV file,
// fails the test.
RenderedChannels renderedBy(const HostRun& run, const juce::File& file);

} // namespace end_to_end
