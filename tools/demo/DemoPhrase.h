#pragma once

// The demo phrase: five bars in C major at 96 beats per minute, a melody over whole-bar chords, as a
// Standard MIDI File (format 0, one track, 480 ticks per quarter note).

#include "tests/support/WavWriter.h"

namespace demo
{

test_support::Bytes makeDemoPhrase();

} // namespace demo
