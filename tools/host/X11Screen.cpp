#include "tools/host/HostScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace
{
// The atoms JUCE 7.0.5 asks for with only_if_exists set.
constexpr const char* windowManagerAtoms[] = {
    "WM_PROTOCOLS", "WM_TAKE_FOCUS",       "WM_DELETE_WINDOW", "_NET_WM_PING",         "WM_CHANGE_STATE",
    "WM_STATE",     "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",    "_NET_WM_STATE_HIDDEN",
};

Display* asDisplay(void* display)
{
    return static_cast<Display*>(display);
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
    for (const char* name : windowManagerAtoms)
        XInternAtom(display, name, False);
    XSync(display, False);
    return std::unique_ptr<HostScreen>(new HostScreen(display));
}

HostScreen::HostScreen(void* openDisplay) : display(openDisplay) {}

HostScreen::~HostScreen()
{
    XCloseDisplay(asDisplay(display));
}

HostScreen::WindowId HostScreen::createWindow(int width, int height)
{
    Display* d = asDisplay(display);
    const int screen = DefaultScreen(d);
    const Window window =
        XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, BlackPixel(d, screen), BlackPixel(d, screen));
    XStoreName(d, window, "sampler_host editor");
    XMapRaised(d, window);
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
