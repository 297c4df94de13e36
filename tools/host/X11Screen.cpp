#include "tools/host/HostScreen.h"

#include "tests/support/WindowManagerAtoms.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

#include <unistd.h>

namespace
{
Display* asDisplay(void* display)
{
    return static_cast<Display*>(display);
}

// How deep the window tree is searched for a titled window: a window manager's frames put top-level
// windows a level or two below the root.
constexpr int titleSearchDepth = 4;

// Xlib's own error handler, which prints the error and ends the process.
XErrorHandler xlibDefaultHandler = nullptr;
// The host's connection while it asks about windows that may have gone; null otherwise.
std::atomic<Display*> quietConnection{nullptr};

// The process's error handler for good: errors of the host's own questions about windows are ignored,
// every other error (the plug-in's above all) ends the process as Xlib's own handler does. The handler
// is never swapped, so a plug-in's framework that swaps it for a moment from a thread of its own puts
// this one back.
int hostErrorHandler(Display* display, XErrorEvent* event)
{
    if (display == quietConnection.load())
        return 0;
    return xlibDefaultHandler(display, event);
}

// While it lives, X errors of the host's connection are ignored: its requests about windows may name
// a window that has just gone.
class IgnoredErrors
{
public:
    explicit IgnoredErrors(Display* connection) : display(connection) { quietConnection.store(display); }
    ~IgnoredErrors()
    {
        XSync(display, False);
        quietConnection.store(nullptr);
    }

    IgnoredErrors(const IgnoredErrors&) = delete;
    IgnoredErrors& operator=(const IgnoredErrors&) = delete;

private:
    Display* display;
};

// While it lives, the X server serves this connection alone: no other program can destroy a window
// between two of the host's requests, so a walk of the window tree meets windows that exist (short of
// a program whose connection drops meanwhile).
class ServerGrab
{
public:
    explicit ServerGrab(Display* connection) : display(connection) { XGrabServer(display); }
    ~ServerGrab()
    {
        XUngrabServer(display);
        XFlush(display);
    }

    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    Display* display;
};

// Runs `ask`, the host's questions and requests about windows that may go at any moment (a plug-in's
// alert, an editor's child windows), with the server serving the host alone and the host's own errors
// ignored, and gives its answer. An error would otherwise end the host, and a test would blame the
// plug-in for it.
template <typename Ask> auto askAboutWindows(Display* display, Ask&& ask)
{
    const IgnoredErrors ignored(display);
    const ServerGrab grab(display);
    return ask();
}

// Hands the items of the window's property `name` to `use(items, count)` when the property has the
// type and format asked for (Xlib hands 32-bit items over as longs); reads at most `maxItems`.
template <typename Use>
void readProperty(Display* display, Window window, Atom name, Atom type, int format, long maxItems, Use&& use)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, maxItems, False, type, &actualType, &actualFormat,
                           &count, &remaining, &data) != Success ||
        data == nullptr)
        return;
    if (actualType == type && actualFormat == format)
        use(data, count);
    XFree(data);
}

// The window's title: its _NET_WM_NAME (UTF-8), or else its WM_NAME; empty when it has neither.
std::string titleOf(Display* display, Window window)
{
    std::optional<std::string> title;
    readProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                 XInternAtom(display, "UTF8_STRING", False), 8, 1024,
                 [&](const unsigned char* name, unsigned long length)
                 { title = std::string(reinterpret_cast<const char*>(name), length); });
    XTextProperty name{};
    if (!title.has_value() && XGetWMName(display, window, &name) != 0 && name.value != nullptr)
    {
        if (name.format == 8)
            title = std::string(reinterpret_cast<char*>(name.value), name.nitems);
        XFree(name.value);
    }
    return title.value_or(std::string());
}

// Whether the window says it belongs to this process (_NET_WM_PID, which JUCE sets on each of its
// top-level windows). Other programs on the same display may show windows of the same title: tests
// run side by side on one X server, each with its own host.
bool isOwnWindow(Display* display, Window window)
{
    bool own = false;
    readProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, 1,
                 [&own](const unsigned char* pid, unsigned long count)
                 {
                     own = count == 1 && *reinterpret_cast<const unsigned long*>(pid) ==
                                             static_cast<unsigned long>(getpid());
                 });
    return own;
}

// The first viewable window at or below `window` (down to `depth` levels) that `matches`; 0 when there
// is none.
template <typename Matches>
Window findViewable(Display* display, Window window, int depth, const Matches& matches)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return 0;
    if (matches(window))
        return window;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (depth == 0 || XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = findViewable(display, children[i], depth - 1, matches);
    if (children != nullptr)
        XFree(children);
    return found;
}

// Asks the window, when it is still on the screen, to close as a window manager does.
void requestClose(Display* display, Window window)
{
    if (findViewable(display, DefaultRootWindow(display), titleSearchDepth,
                     [window](Window w) { return w == window; }) == 0)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
}

// Presses and releases the left button at (x, y) of the window's deepest child there.
void sendClick(Display* display, Window window, int x, int y)
{
    Window target = window;
    int targetX = x;
    int targetY = y;
    Window unused = 0;
    for (;;)
    {
        Window child = 0;
        int sameX = 0;
        int sameY = 0;
        if (!XTranslateCoordinates(display, target, target, targetX, targetY, &sameX, &sameY, &child) ||
            child == 0)
            break;
        XTranslateCoordinates(display, target, child, targetX, targetY, &targetX, &targetY, &unused);
        target = child;
    }
    int rootX = 0;
    int rootY = 0;
    XTranslateCoordinates(display, target, DefaultRootWindow(display), targetX, targetY, &rootX, &rootY,
                          &unused);
    for (const int type : {ButtonPress, ButtonRelease})
    {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.window = target;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.x = targetX;
        event.xbutton.y = targetY;
        event.xbutton.x_root = rootX;
        event.xbutton.y_root = rootY;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        XSendEvent(display, target, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
}

// The top-level windows the window manager stacks, bottom to top (the root window's
// _NET_CLIENT_LIST_STACKING, which a window manager keeps); none without a window manager.
std::vector<Window> stackedWindows(Display* display)
{
    std::vector<Window> windows;
    readProperty(display, DefaultRootWindow(display),
                 XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False), XA_WINDOW, 32, 4096,
                 [&](const unsigned char* items, unsigned long count)
                 {
                     const auto* ids = reinterpret_cast<const unsigned long*>(items);
                     windows.assign(ids, ids + count);
                 });
    return windows;
}

// The stacked window that has the input focus, itself or in one of its children; 0 when none has.
Window focusedStackedWindow(Display* display, const std::vector<Window>& stacked)
{
    Window window = None;
    int revertTo = 0;
    XGetInputFocus(display, &window, &revertTo);
    while (window != None && window != PointerRoot)
    {
        if (std::find(stacked.begin(), stacked.end(), window) != stacked.end())
            return window;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree(children);
        window = parent == root ? None : parent;
    }
    return 0;
}

// A plain top-level window of the host's, mapped and raised.
Window showPlainWindow(Display* display, int width, int height, const char* title)
{
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                              static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                              BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, window, title);
    XMapRaised(display, window);
    XSync(display, False);
    return window;
}

// The colour channel a visual mask selects, scaled to 8 bits.
std::uint32_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const unsigned long maximum = mask >> shift;
    return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / maximum);
}
} // namespace

std::unique_ptr<HostScreen> HostScreen::open(std::string& error)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        error = "cannot open the X display (is DISPLAY set?)";
        return nullptr;
    }
    if (xlibDefaultHandler == nullptr)
        xlibDefaultHandler = XSetErrorHandler(hostErrorHandler);
    internWindowManagerAtoms(display);
    return std::unique_ptr<HostScreen>(new HostScreen(display));
}

HostScreen::HostScreen(void* openDisplay) : display(openDisplay) {}

HostScreen::~HostScreen()
{
    XCloseDisplay(asDisplay(display));
}

HostScreen::WindowId HostScreen::createWindow(int width, int height)
{
    return showPlainWindow(asDisplay(display), width, height, editorWindowTitle);
}

HostScreen::WindowId HostScreen::showMainWindow()
{
    Display* d = asDisplay(display);
    const int screen = DefaultScreen(d);
    const Window window =
        showPlainWindow(d, DisplayWidth(d, screen), DisplayHeight(d, screen), mainWindowTitle);
    // Asks the window manager to make it the active window (source: an application).
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(d, False);
    return window;
}

void HostScreen::resizeWindow(WindowId window, int width, int height)
{
    XResizeWindow(asDisplay(display), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(asDisplay(display), False);
}

void HostScreen::destroyWindow(WindowId window)
{
    XDestroyWindow(asDisplay(display), window);
    XSync(asDisplay(display), False);
}

void HostScreen::keepContentsOffScreen(WindowId window)
{
    Display* d = asDisplay(display);
    int eventBase = 0;
    int errorBase = 0;
    if (!XCompositeQueryExtension(d, &eventBase, &errorBase))
        return;
    XCompositeRedirectWindow(d, window, CompositeRedirectAutomatic);
    XSync(d, False);
}

void HostScreen::discardEvents()
{
    Display* d = asDisplay(display);
    while (XPending(d) > 0)
    {
        XEvent event;
        XNextEvent(d, &event);
    }
}

bool HostScreen::capture(WindowId window, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    Display* d = asDisplay(display);
    XSync(d, False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;

    width = attributes.width;
    height = attributes.height;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = 0xFF000000u | channel(pixel, image->red_mask) << 16 |
                                                  channel(pixel, image->green_mask) << 8 |
                                                  channel(pixel, image->blue_mask);
        }
    XDestroyImage(image);
    return true;
}

HostScreen::WindowId HostScreen::findWindowTitled(const std::string& title)
{
    Display* d = asDisplay(display);
    const auto titled = [&](Window window) { return titleOf(d, window) == title && isOwnWindow(d, window); };
    return askAboutWindows(d,
                           [&] { return findViewable(d, DefaultRootWindow(d), titleSearchDepth, titled); });
}

void HostScreen::askToClose(WindowId window)
{
    Display* d = asDisplay(display);
    askAboutWindows(d, [&] { requestClose(d, window); });
}

void HostScreen::click(WindowId window, int x, int y)
{
    Display* d = asDisplay(display);
    askAboutWindows(d, [&] { sendClick(d, window, x, y); });
}

std::optional<HostScreen::Stacking> HostScreen::stackingWith(WindowId window)
{
    Display* d = asDisplay(display);
    return askAboutWindows(
        d,
        [&]() -> std::optional<Stacking>
        {
            const auto stacked = stackedWindows(d);
            if (std::find(stacked.begin(), stacked.end(), window) == stacked.end())
                return std::nullopt;
            const Window focused = focusedStackedWindow(d, stacked);
            return Stacking{titleOf(d, stacked.back()), focused != 0 ? titleOf(d, focused) : ""};
        });
}

void HostScreen::releaseFocus()
{
    Display* d = asDisplay(display);
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
}
