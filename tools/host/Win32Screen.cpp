// The host's screen on Windows: plain windows of the host's own on the desktop, and their pictures read
// back from the window's device context (under Wine, the picture Wine puts on the X server).
#include "tools/host/HostScreen.h"

#include "platform/WideText.h"

#include <windows.h>

#include <optional>
#include <string>

namespace
{
constexpr wchar_t windowClassName[] = L"sampler_host editor";

HWND asWindow(HostScreen::WindowId window)
{
    return reinterpret_cast<HWND>(window);
}

// The window's text as UTF-8; empty for no window.
std::string titleOf(HWND window)
{
    if (window == nullptr)
        return {};
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return platform::toUtf8(text);
}

// A popup window (no frame: its client area is the whole window) of the host's own, shown, and made the
// active window when `activate` says so.
HWND showPlainWindow(int width, int height, const char* title, bool activate)
{
    const std::wstring text = platform::toWide(title).value_or(std::wstring());
    const HWND window = CreateWindowExW(0, windowClassName, text.c_str(), WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                                        width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr)
        ShowWindow(window, activate ? SW_SHOW : SW_SHOWNOACTIVATE);
    return window;
}

bool registerWindowClass()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = windowClassName;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// A 32-bit top-down bitmap the size of the window, with the window's pixels copied in.
class WindowCopy
{
public:
    WindowCopy(HWND window, int width, int height)
        : windowContext(GetDC(window)), window(window), memoryContext(CreateCompatibleDC(windowContext))
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap = CreateDIBSection(memoryContext, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == nullptr)
            return;
        previous = SelectObject(memoryContext, bitmap);
        copied =
            BitBlt(memoryContext, 0, 0, width, height, windowContext, 0, 0, SRCCOPY) != 0 && GdiFlush() != 0;
    }

    ~WindowCopy()
    {
        if (bitmap != nullptr)
        {
            SelectObject(memoryContext, previous);
            DeleteObject(bitmap);
        }
        DeleteDC(memoryContext);
        ReleaseDC(window, windowContext);
    }

    WindowCopy(const WindowCopy&) = delete;
    WindowCopy& operator=(const WindowCopy&) = delete;

    // Each pixel a little-endian 0x00RRGGBB word; null when the copy failed.
    const std::uint32_t* pixels() const { return copied ? static_cast<const std::uint32_t*>(bits) : nullptr; }

private:
    HDC windowContext;
    HWND window;
    HDC memoryContext;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    void* bits = nullptr;
    bool copied = false;
};
} // namespace

std::unique_ptr<HostScreen> HostScreen::open(std::string& error)
{
    if (!registerWindowClass())
    {
        error = "cannot register the host's window class: Windows error " + std::to_string(GetLastError());
        return nullptr;
    }
    return std::unique_ptr<HostScreen>(new HostScreen(nullptr));
}

HostScreen::HostScreen(void* unused) : display(unused) {}
HostScreen::~HostScreen() = default;

HostScreen::WindowId HostScreen::createWindow(int width, int height)
{
    return reinterpret_cast<WindowId>(showPlainWindow(width, height, editorWindowTitle, false));
}

HostScreen::WindowId HostScreen::showMainWindow()
{
    return reinterpret_cast<WindowId>(
        showPlainWindow(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), mainWindowTitle, true));
}

void HostScreen::resizeWindow(WindowId window, int width, int height)
{
    SetWindowPos(asWindow(window), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void HostScreen::destroyWindow(WindowId window)
{
    DestroyWindow(asWindow(window));
}

void HostScreen::keepContentsOffScreen(WindowId) {}
void HostScreen::discardEvents() {}

bool HostScreen::capture(WindowId window, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    RECT client{};
    if (!IsWindowVisible(asWindow(window)) || !GetClientRect(asWindow(window), &client) ||
        client.right <= 0 || client.bottom <= 0)
        return false;
    // JUCE hands its windows their repaints at the display's vertical blank, which it waits for through
    // DXGI; Wine does not implement that wait, so there a JUCE window is painted only when the window
    // system asks. Ask, as the window system does when a window is uncovered, so that the picture shows
    // what the editor shows now.
    RedrawWindow(asWindow(window), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const WindowCopy copy(asWindow(window), client.right, client.bottom);
    if (copy.pixels() == nullptr)
        return false;
    width = client.right;
    height = client.bottom;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | (copy.pixels()[i] & 0x00FFFFFFu);
    return true;
}

HostScreen::WindowId HostScreen::findWindowTitled(const std::string& title)
{
    struct Search
    {
        const std::string& title;
        HWND found = nullptr;
    } search{title};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL
        {
            auto& s = *reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (IsWindowVisible(window) && owner == GetCurrentProcessId() && titleOf(window) == s.title)
                s.found = window;
            return s.found == nullptr ? TRUE : FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return reinterpret_cast<WindowId>(search.found);
}

std::optional<HostScreen::Stacking> HostScreen::stackingWith(WindowId window)
{
    if (!IsWindowVisible(asWindow(window)))
        return std::nullopt;
    // Top-level windows come in their order on the desktop, top first.
    HWND top = nullptr;
    EnumWindows(
        [](HWND candidate, LPARAM context) -> BOOL
        {
            if (!IsWindowVisible(candidate))
                return TRUE;
            *reinterpret_cast<HWND*>(context) = candidate;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&top));
    return Stacking{titleOf(top), titleOf(GetForegroundWindow())};
}

void HostScreen::askToClose(WindowId window)
{
    PostMessageW(asWindow(window), WM_CLOSE, 0, 0);
}

void HostScreen::click(WindowId window, int x, int y)
{
    HWND target = asWindow(window);
    POINT point{x, y};
    for (;;)
    {
        HWND child = ChildWindowFromPointEx(target, point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        if (child == nullptr || child == target)
            break;
        MapWindowPoints(target, child, &point, 1);
        target = child;
    }
    const LPARAM position = MAKELPARAM(point.x, point.y);
    PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, position);
    PostMessageW(target, WM_LBUTTONUP, 0, position);
}

void HostScreen::releaseFocus() {}
