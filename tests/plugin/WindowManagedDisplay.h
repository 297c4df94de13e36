#pragma once

#include <string>

#include <sys/types.h>

// An X server of the test's own (Xvfb, on the first free display number) managed by a real window
// manager (openbox), for tests of what a user sees of the windows' order and focus: a bare X server
// stacks windows as they are mapped and raised, and nothing there keeps a window above the others. It
// gives new windows no focus: only a window that is asked to be the active one gets it.
// Each test that makes one has its own, so such tests run side by side. While it lives, this process's
// DISPLAY names it, so that the programs the test starts show their windows there; the destructor ends
// both programs and gives DISPLAY back. Both also end should the test process end first.
class WindowManagedDisplay
{
public:
    WindowManagedDisplay();
    ~WindowManagedDisplay();

    WindowManagedDisplay(const WindowManagedDisplay&) = delete;
    WindowManagedDisplay& operator=(const WindowManagedDisplay&) = delete;

    // True once the window manager manages the screen; otherwise problem() tells what failed.
    bool isManaged() const { return problemText.empty(); }
    const std::string& problem() const { return problemText; }

private:
    bool startServer();
    bool startWindowManager();

    pid_t server = -1;
    pid_t windowManager = -1;
    std::string displayName; // ":N"
    std::string home;        // the window manager's
    std::string problemText;
    bool hadDisplay = false;
    std::string previousDisplay;
};
