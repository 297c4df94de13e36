#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The host's own connection to the screen its editor windows show on, kept open for the whole run.
// Host's main thread only.
// - X (X11Screen.cpp): opening the connection interns the window-manager atoms that JUCE looks up
//   without creating them: on a bare X server (no window manager) they do not exist yet, and JUCE's
//   windows would then fail with BadAtom. So the screen must be opened before JUCE starts.
// - Windows (Win32Screen.cpp): the desktop of the host's process; under Wine, what it shows is on the
//   X server Wine draws on.
class HostScreen
{
public:
    // An X window id; on Windows a window handle.
    using WindowId = std::uintptr_t;

    // Null, with `error` filled, when no X server answers (no DISPLAY) or Windows refuses the host's
    // window class.
    static std::unique_ptr<HostScreen> open(std::string& error);
    ~HostScreen();

    HostScreen(const HostScreen&) = delete;
    HostScreen& operator=(const HostScreen&) = delete;

    static constexpr const char* editorWindowTitle = "sampler_host editor";
    static constexpr const char* mainWindowTitle = "sampler_host";

    // A plain top-level window of the host, shown at the top-left corner of the screen: the parent of a
    // VST2 editor, titled editorWindowTitle.
    WindowId createWindow(int width, int height);
    // A plain top-level window of the host over the whole screen, titled mainWindowTitle, shown and made
    // the active window, as a host's main window that appears once its session has loaded. It stays
    // until the host ends.
    WindowId showMainWindow();
    void resizeWindow(WindowId window, int width, int height);
    void destroyWindow(WindowId window);

    // Has the server keep the window's contents (its children included) off screen, so that a capture
    // shows the window itself even where other windows cover it. Nothing when the server cannot, nor on
    // Windows, which paints no covered part of a window: there pictures are taken one at a time.
    void keepContentsOffScreen(WindowId window);

    // Drops the events the host's own windows receive (nothing of the host reacts to them). Nothing on
    // Windows, where JUCE's message loop hands every message of the thread to its window.
    void discardEvents();

    // What the screen shows of the window (its children included), as 0xAARRGGBB pixels row by row
    // with opaque alpha; on Windows the window is asked to paint itself anew first. False when the
    // window is not on screen.
    bool capture(WindowId window, int& width, int& height, std::vector<std::uint32_t>& pixels);

    // A window of the host's own process (the plug-in's included) whose title is exactly `title`
    // (UTF-8): on X a viewable window anywhere in the window tree whose _NET_WM_NAME or WM_NAME it is and
    // whose _NET_WM_PID is this process's, on Windows a visible top-level window of this process whose
    // text it is; 0 when there is none. Alerts and choosers of a plug-in are such windows of their own.
    // Windows of other programs on the same screen are passed over, even when their titles are the same.
    WindowId findWindowTitled(const std::string& title);

    // Clicks the left mouse button at (x, y) of the window, in the window's deepest child there (the
    // plug-in's editor in a window of the host): press and release, as a user's click.
    void click(WindowId window, int x, int y);

    // What a user sees of the windows' order, by title (UTF-8).
    struct Stacking
    {
        std::string top;   // the window on top of every other
        std::string focus; // the window that has the input focus; empty when none has
    };
    // The stacking, once the window manager stacks `window` (X: lists it in the root window's
    // _NET_CLIENT_LIST_STACKING, bottom to top; Windows: shows it on the desktop, ordered by Windows);
    // nothing before that, nor without a window manager.
    std::optional<Stacking> stackingWith(WindowId window);

    // Gives the keyboard focus back to the window under the pointer, as at the screen's start (X);
    // nothing on Windows. A host that clicked into a plug-in's window does so before the window goes:
    // on a bare X server the focus would otherwise stay with a window that is going away, which every
    // other program's window that checks its focus then asks the server about.
    void releaseFocus();

    // Asks the window to close as a user closing it from the window manager does (X: WM_DELETE_WINDOW;
    // Windows: WM_CLOSE). The window's owner decides; its answer comes in its own message loop. Nothing
    // when the window has gone.
    void askToClose(WindowId window);

private:
    explicit HostScreen(void* display);

    void* display; // X: Display*, kept out of this header (Xlib's macros clash with JUCE's names)
};
