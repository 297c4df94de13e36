/*
 * Opens its own connection to the X server and shows a small black top-level window whose title is
 * set both as UTF-8 _NET_WM_NAME and as WM_NAME, and which carries this process's id. The
 * connection is retried for about a second when refused. The constructor syncs after mapping, so
 * the server has the window before construction returns. The destructor destroys the window and
 * closes the connection only when the connection opened. wasAskedToClose drains the window's
 * queued ClientMessage events and reports whether any was a WM_DELETE_WINDOW request, so each
 * request is seen by one call only.
 */
#include "tests/plugin/OtherProgramWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

#include <unistd.h>

namespace
{
Display* asDisplay(void* display)
{
    // The header keeps the connection as void*, and every use goes through this cast back to
    // Xlib's type.
    return static_cast<Display*>(display);
}

// Xvfb turns a connection away now and then while other clients connect at the same moment (the
// connect fails with EAGAIN, or the server resets it): such a refusal passes, so it is asked again.
Display* openDisplay()
{
    // 100 tries, 10 ms apart, give up after roughly one second of refusals and return null, which
    // leaves the window at 0.
    constexpr int attempts = 100;
    constexpr auto pause = std::chrono::milliseconds(10);
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        std::this_thread::sleep_for(pause);
    }
    return nullptr;
}
} // namespace

OtherProgramWindow::OtherProgramWindow(const std::string& title) : display(openDisplay())
{
    Display* d = asDisplay(display);
    if (d == nullptr)
        return;
    const int screen = DefaultScreen(d);
    // 200 by 100 pixels at the root's origin, with no border width and black border and
    // background.
    window = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 200, 100, 0, BlackPixel(d, screen),
                                 BlackPixel(d, screen));
    const auto* titleBytes = reinterpret_cast<const unsigned char*>(title.c_str());
    const int titleLength = static_cast<int>(title.size());
    XChangeProperty(d, window, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, titleBytes, titleLength);
    XChangeProperty(d, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, titleBytes, titleLength);
    // Xlib takes format-32 property data as an array of long, so the pid is widened to unsigned
    // long before its address is passed.
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(d, window, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    // Announcing WM_DELETE_WINDOW lets a close request arrive as a ClientMessage on this window,
    // which is what wasAskedToClose looks for.
    XSetWMProtocols(d, window, &deleteWindow, 1);
    XMapRaised(d, window);
    XSync(d, False);
}

OtherProgramWindow::~OtherProgramWindow()
{
    if (display == nullptr)
        return;
    if (window != 0)
        XDestroyWindow(asDisplay(display), window);
    XCloseDisplay(asDisplay(display));
}

bool OtherProgramWindow::wasAskedToClose()
{
    Display* d = asDisplay(display);
    if (d == nullptr)
        return false;
    // The round trip reads every event the server has sent so far.
    XSync(d, False);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    bool asked = false;
    XEvent event;
    // Every queued ClientMessage for the window is removed, not just the first, and asked stays
    // true once any of them was a delete request.
    while (XCheckTypedWindowEvent(d, window, ClientMessage, &event))
        asked = asked || (event.xclient.message_type == protocols &&
                          static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow);
    return asked;
}
