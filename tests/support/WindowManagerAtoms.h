#pragma once

#include <X11/Xlib.h>

#include <initializer_list>

// The window-manager atoms JUCE 7.0.5 looks up with only_if_exists set, when it starts. On a bare X
// server (no window manager) they do not exist yet, and JUCE's top-level windows would then fail with
// BadAtom: a process that shows JUCE windows there interns them first, on a connection it keeps open
// while JUCE runs. Include it after other headers: Xlib's macros clash with their names.
inline void internWindowManagerAtoms(Display* display)
{
    for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
        XInternAtom(display, name, False);
    XSync(display, False);
}
