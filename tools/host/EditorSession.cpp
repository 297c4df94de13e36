#include "tools/host/EditorSession.h"

#include "tools/host/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Two captures this far apart that are equal make a settled picture.
constexpr double settleIntervalSeconds = 0.2;
// How often a window that is to close is asked again.
constexpr double closeRequestIntervalMilliseconds = 100.0;
// How long the message loop runs after the editor closed under a window: time for a plug-in that
// deletes its editor late to do so, as the host's own window has gone by then.
constexpr double windowAfterEditorSeconds = 1.0;
// How often a click that is to bring a window on screen is repeated until it shows (the editor may
// not have been drawn yet when the first arrives).
constexpr double clickIntervalMilliseconds = 1000.0;
// How long the message loop runs once the window manager stacks a new window, before the stacking is
// read: time for the windows' owners to react (a plug-in brings its prompts to the front as its editor
// comes on screen) and for the window manager to restack.
constexpr double stackingSettleSeconds = 1.0;

// The open editor's share of the thread between two turns of the message loop.
std::function<void()> editorIdle(HostedPlugin& plugin, HostScreen& screen)
{
    return [&plugin, &screen]
    {
        plugin.idleEditor();
        screen.discardEvents();
    };
}

// Asks the window titled `title` to close, as a user would, until it has gone; false when it is still
// there after `seconds`. JUCE takes its X events only when its connection turns readable: a request
// that one of its own round trips has already read waits in Xlib's queue until something else arrives,
// as a user's next click would. So the request is repeated.
bool closeTitledWindow(HostedPlugin& plugin, HostScreen& screen, const std::string& title, double seconds)
{
    double nextRequest = 0.0;
    const auto gone = [&]
    {
        const auto window = screen.findWindowTitled(title);
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (window != 0 && now >= nextRequest)
        {
            screen.askToClose(window);
            nextRequest = now + closeRequestIntervalMilliseconds;
        }
        return window == 0;
    };
    return runMessageLoopUntil(gone, seconds * 1000.0, editorIdle(plugin, screen));
}

// Runs the message loop until a window of the plug-in titled `title` is on the screen, clicking at
// `click` in the editor meanwhile when given. False, with `error` filled, after `seconds`.
bool runUntilWindowShows(HostedPlugin& plugin, HostScreen& screen, const std::string& title, double seconds,
                         const std::optional<std::pair<int, int>>& click, std::string& error)
{
    double nextClick = 0.0;
    const auto shows = [&]
    {
        if (screen.findWindowTitled(title) != 0)
            return true;
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (click.has_value() && now >= nextClick)
        {
            screen.click(plugin.editorWindow(), click->first, click->second);
            nextClick = now + clickIntervalMilliseconds;
        }
        return false;
    };
    if (runMessageLoopUntil(shows, seconds * 1000.0, editorIdle(plugin, screen)))
        return true;
    error = "no window titled \"" + title + "\" showed within " + std::to_string(seconds) + " seconds";
    return false;
}
} // namespace

void runMessageLoop(HostedPlugin& plugin, HostScreen& screen, double seconds)
{
    runMessageLoopFor(seconds * 1000.0, editorIdle(plugin, screen));
}

bool captureSettledEditor(HostedPlugin& plugin, HostScreen& screen, double seconds, int expectedWidth,
                          int expectedHeight, EditorPicture& picture, std::string& error)
{
    if (!plugin.openEditor(screen, error))
        return false;
    const double end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    EditorPicture previous;
    bool settled = false;
    while (!settled && juce::Time::getMillisecondCounterHiRes() < end)
    {
        runMessageLoop(plugin, screen, settleIntervalSeconds);
        EditorPicture current;
        if (!screen.capture(plugin.editorWindow(), current.width, current.height, current.pixels))
            continue;
        const bool sized = expectedWidth <= 0 || expectedHeight <= 0 ||
                           (current.width == expectedWidth && current.height == expectedHeight);
        settled = sized && current.width == previous.width && current.height == previous.height &&
                  current.pixels == previous.pixels;
        previous = std::move(current);
    }
    plugin.closeEditor();
    runMessageLoop(plugin, screen, 0.0);
    if (!settled)
    {
        error = "the editor's picture did not settle within " + std::to_string(seconds) +
                " seconds (last seen " + std::to_string(previous.width) + "x" +
                std::to_string(previous.height) + ")";
        return false;
    }
    picture = std::move(previous);
    return true;
}

bool awaitWindow(HostedPlugin& plugin, HostScreen& screen, const std::string& title, double seconds,
                 std::string& error)
{
    return runUntilWindowShows(plugin, screen, title, seconds, std::nullopt, error);
}

bool awaitEditorWindow(HostedPlugin& plugin, HostScreen& screen, const EditorWindowSession& session,
                       bool& stillShown, std::string& error)
{
    if (!plugin.openEditor(screen, error))
        return false;
    bool shown = runUntilWindowShows(plugin, screen, session.title, session.seconds, session.click, error);
    if (session.click.has_value())
        screen.releaseFocus();
    if (shown && session.whileShown)
        shown = session.whileShown(error);
    const bool closeWindowFirst = session.end == WindowSessionEnd::closeWindowFirst;
    const bool gone = shown && closeWindowFirst && closeTitledWindow(plugin, screen, session.title, session.seconds);
    plugin.closeEditor();
    runMessageLoop(plugin, screen, closeWindowFirst ? 0.0 : windowAfterEditorSeconds);
    stillShown = screen.findWindowTitled(session.title) != 0;
    if (shown && closeWindowFirst && !gone)
        error = "the window titled \"" + session.title + "\" did not close within " +
                std::to_string(session.seconds) + " seconds";
    return shown && (gone || !closeWindowFirst);
}

bool awaitStacking(HostedPlugin& plugin, HostScreen& screen, HostScreen::WindowId window, double seconds,
                   HostScreen::Stacking& stacking, std::string& error)
{
    if (!runMessageLoopUntil([&] { return screen.stackingWith(window).has_value(); }, seconds * 1000.0,
                             editorIdle(plugin, screen)))
    {
        error = "no window manager stacked the window within " + std::to_string(seconds) + " seconds";
        return false;
    }
    runMessageLoop(plugin, screen, stackingSettleSeconds);
    const auto settled = screen.stackingWith(window);
    if (!settled.has_value())
    {
        error = "the window left the window manager's stacking";
        return false;
    }
    stacking = *settled;
    return true;
}

bool writePng(const std::string& path, const EditorPicture& picture, std::string& error)
{
    juce::Image image(juce::Image::ARGB, picture.width, picture.height, false);
    {
        const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                bitmap.setPixelColour(
                    x, y,
                    juce::Colour(
                        picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                       static_cast<std::size_t>(x)]));
    }
    const auto file =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr || !juce::PNGImageFormat().writeImageToStream(image, *stream))
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool cycleEditor(HostedPlugin& plugin, HostScreen& screen, int cycles, double seconds, std::string& error)
{
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        if (!plugin.openEditor(screen, error))
        {
            error = "cycle " + std::to_string(cycle + 1) + ": " + error;
            return false;
        }
        runMessageLoop(plugin, screen, seconds);
        plugin.closeEditor();
        runMessageLoop(plugin, screen, 0.0);
    }
    return true;
}
