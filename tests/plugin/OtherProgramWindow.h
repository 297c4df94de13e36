#pragma once

#include <string>

// A window of this (the test's) process on the X display named by DISPLAY, titled as the test asks and
// marked with this process's id (_NET_WM_PID), as a JUCE program marks its windows: to the host under
// test it is another program's window. Shown from construction to destruction; it does nothing when it
// is asked to close, but notes that it was.
class OtherProgramWindow
{
public:
    explicit OtherProgramWindow(const std::string& title);
    ~OtherProgramWindow();

    OtherProgramWindow(const OtherProgramWindow&) = delete;
    OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

    // False when the display could not be opened.
    bool isShown() const { return window != 0; }

    // Whether anyone has asked the window to close (WM_DELETE_WINDOW) since it was shown.
    bool wasAskedToClose();

private:
    void* display = nullptr; // Display*, kept out of this header (Xlib's macros clash with JUCE's names)
    unsigned long window = 0;
};
