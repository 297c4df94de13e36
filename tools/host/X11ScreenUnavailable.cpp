// Systems without an X server: the screen never opens, so the host shows no editor.
#include "tools/host/X11Screen.h"

std::unique_ptr<X11Screen> X11Screen::open(std::string& error)
{
    error = "the editor is shown on an X display, which this system does not have";
    return nullptr;
}

X11Screen::X11Screen(void* openDisplay) : display(openDisplay) {}
X11Screen::~X11Screen() = default;

X11Screen::WindowId X11Screen::createWindow(int, int)
{
    return 0;
}

void X11Screen::resizeWindow(WindowId, int, int) {}
void X11Screen::destroyWindow(WindowId) {}
void X11Screen::keepContentsOffScreen(WindowId) {}
void X11Screen::discardEvents() {}

bool X11Screen::capture(WindowId, int&, int&, std::vector<std::uint32_t>&)
{
    return false;
}
