#pragma once

#include "engine/MInstrumentParams.h"

// Placeholder until the effect units land: passes the main pair through unchanged.
class MEffectsRack
{
public:
    // Message thread, processing suspended.
    void prepare(double /*sampleRate*/) {}
    // Any thread.
    void setTempo(float /*bpm*/, int /*beatsPerBar*/) {}
    // Any thread that changed the settings block.
    void setParameters(MInstrumentParams& /*params*/) {}
    // Audio thread: one stereo sample, in place.
    void process(float& /*left*/, float& /*right*/) {}
};
