#pragma once

// The demo instrument: a soft bell-like keyboard voice, synthesized, in one group of three zones
// (one sample per keyboard region, each with a seamless loop), with a little delay and reverb, and a
// player: the default layout over the plug-in's own background picture.

#include "tests/support/InstrumentFileWriter.h"

namespace demo
{

test_support::InstrumentFile makeDemoInstrument();

} // namespace demo
