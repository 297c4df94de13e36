// On Linux, raisePrompt speaks to the X server on JUCE's own connection: JUCE's X declarations are
// visible only with this set before its headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "dialogs/PromptWindow.h"

#include <cstdint>

void showPrompt(juce::TopLevelWindow& window, int width, int height)
{
    // Before the window exists: an X window is marked to stay above as it is mapped (a window manager
    // reads the mark then), a Windows one is made topmost as it is created.
    window.setAlwaysOnTop(true);
    window.addToDesktop();
    window.centreWithSize(width, height);
    window.setVisible(true);
    raisePrompt(window);
}

void raisePrompt(juce::TopLevelWindow& window)
{
    // A minimised window comes back only as the active one, with the focus: the user put it away.
    auto* peer = window.getPeer();
    if (peer == nullptr || !window.isVisible() || peer->isMinimised())
        return;
#if JUCE_LINUX || JUCE_BSD
    // JUCE's toFront asks the window manager to activate the window (_NET_ACTIVE_WINDOW), which also
    // gives it the input focus. A plain request to raise it (the mapped window's XMapRaised) leaves the
    // focus where it is: a window manager restacks the window, and without one the server raises it.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    x->xMapRaised(windowSystem->getDisplay(),
                  static_cast<::Window>(reinterpret_cast<std::uintptr_t>(peer->getNativeHandle())));
    x->xFlush(windowSystem->getDisplay());
#else
    // Windows: brought to the top of the topmost windows without being activated.
    window.toFront(false);
#endif
}
