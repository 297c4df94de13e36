#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// Last: Xlib's macros clash with the names of the headers above.
#include "tests/support/WindowManagerAtoms.h"

// The editor's components need the framework's GUI side initialised; this thread becomes its message
// thread. Components are drawn off screen; the few tests that put a window on a display (when there is
// one) find the window-manager atoms interned first.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    Display* display = std::getenv("DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr;
    if (display != nullptr)
        internWindowManagerAtoms(display);
    int status = 0;
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        status = RUN_ALL_TESTS();
    }
    if (display != nullptr)
        XCloseDisplay(display);
    return status;
}
