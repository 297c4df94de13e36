// The test program's entry: JUCE's GUI side (the processor installs a look-and-feel on the desktop)
// and a temporary home folder for the whole run.
#include "tests/plugin/ProcessorTestEnvironment.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const ScopedTemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
