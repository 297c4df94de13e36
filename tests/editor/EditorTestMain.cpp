#include "tools/host/WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdlib>

// The editor's components need the framework's GUI side initialised; this thread becomes its message
// thread. Components are drawn off screen; the few tests that put a window on a display (when there is
// one) find the window-manager atoms interned first.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    Display* display = std::getenv("DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr;
    if (display != nullptr)
    {
        for (const char* name : windowManagerAtoms)
            XInternAtom(display, name, False);
        XSync(display, False);
    }
    int status = 0;
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        status = RUN_ALL_TESTS();
    }
    if (display != nullptr)
        XCloseDisplay(display);
    return status;
}
