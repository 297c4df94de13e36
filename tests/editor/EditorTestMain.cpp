#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The editor's components need the framework's GUI side initialised; this thread becomes its message
// thread. Nothing here opens a window: components are drawn off screen.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
