#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The host's own connection to the X server, kept open for the whole run. Opening it interns the
// window-manager atoms that JUCE looks up without creating them: on a bare X server (no window manager)
// they do not exist yet, and JUCE's windows would then fail with BadAtom. So the screen must be opened
// before JUCE starts. Host's main thread only. Windows has no X server: there the screen never opens
// and the host shows no editor.
class X11Screen
{
public:
    // An X window id.
    using WindowId = std::uintptr_t;

    // Null, with `error` filled, when no X server answers (no DISPLAY).
    static std::unique_ptr<X11Screen> open(std::string& error);
    ~X11Screen();

    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    // A plain top-level window of the host, shown at the top-left corner of the screen: the parent of a
    // VST2 editor.
    WindowId createWindow(int width, int height);
    void resizeWindow(WindowId window, int width, int height);
    void destroyWindow(WindowId window);

    // Has the server keep the window's contents (its children included) off screen, so that a capture
    // shows the window itself even where other windows cover it. Nothing when the server cannot.
    void keepContentsOffScreen(WindowId window);

    // Drops the events the host's own windows receive (nothing of the host reacts to them).
    void discardEvents();

    // What the server shows of the window (its children included), as 0xAARRGGBB pixels row by row
    // with opaque alpha. False when the window is not on screen.
    bool capture(WindowId window, int& width, int& height, std::vector<std::uint32_t>& pixels);

private:
    explicit X11Screen(void* display);

    void* display; // Display*, kept out of this header: Xlib's macros clash with JUCE's names
};
