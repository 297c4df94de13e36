#pragma once

#include "tools/host/HostScreen.h"
#include "tools/host/HostedPlugin.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The plug-in's editor on the host's screen. Host's main thread, which is also the host's message
// thread.

// What the screen shows of the editor's window.
struct EditorPicture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB, row by row
};

// Runs the host's message loop for `seconds`, giving an open editor its idle share.
void runMessageLoop(HostedPlugin& plugin, HostScreen& screen, double seconds);

// Opens the editor and runs the message loop until its window shows a settled picture: two captures a
// moment apart are equal and, when `expectedWidth` and `expectedHeight` are above 0, of that size (an
// editor opened during a load takes its player's size when the load ends). Closes the editor again.
// False, with `error` filled, when that does not happen within `seconds`.
bool captureSettledEditor(HostedPlugin& plugin, HostScreen& screen, double seconds, int expectedWidth,
                          int expectedHeight, EditorPicture& picture, std::string& error);

// Runs the message loop until a window of the plug-in titled `title` is on the screen. False, with
// `error` filled, when it does not show within `seconds`.
bool awaitWindow(HostedPlugin& plugin, HostScreen& screen, const std::string& title, double seconds,
                 std::string& error);

// How an editor's window session ends.
enum class WindowSessionEnd
{
    closeWindowFirst, // close the window as a user would, wait until it has gone, then the editor
    closeEditorFirst  // close the editor with the window still up, then run the loop for a second
};

// A window of the plug-in that the open editor brings on screen, by itself or at a click.
struct EditorWindowSession
{
    std::string title;
    double seconds = 10.0; // how long the window may take to show, or to go
    WindowSessionEnd end = WindowSessionEnd::closeWindowFirst;
    std::optional<std::pair<int, int>> click; // where in the editor to click until the window shows
    // Runs once the window shows, before the session ends; false, with the error filled, fails it.
    std::function<bool(std::string& error)> whileShown;
};

// Opens the editor and runs the message loop (clicking as the session says) until the session's window
// is on the screen, then ends as the session says. False, with `error` filled, when the window does not
// show, or does not go, in time. With closeEditorFirst, `stillShown` tells whether the window outlived
// the editor.
bool awaitEditorWindow(HostedPlugin& plugin, HostScreen& screen, const EditorWindowSession& session,
                       bool& stillShown, std::string& error);

// Runs the message loop until the window manager stacks `window`, then a moment more (for the windows'
// owners to react to it), and gives the stacking then. False, with `error` filled, when the window is
// not stacked within `seconds` (or there is no window manager).
bool awaitStacking(HostedPlugin& plugin, HostScreen& screen, HostScreen::WindowId window, double seconds,
                   HostScreen::Stacking& stacking, std::string& error);

bool writePng(const std::string& path, const EditorPicture& picture, std::string& error);

// Opens and closes the editor `cycles` times, each time shown for `seconds` of the message loop.
bool cycleEditor(HostedPlugin& plugin, HostScreen& screen, int cycles, double seconds, std::string& error);
