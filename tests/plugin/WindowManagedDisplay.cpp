#include "tests/plugin/WindowManagedDisplay.h"

#include "tests/plugin/ProgramArguments.h"
#include "tests/plugin/UniqueTemporaryFolder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
// How long each program may take to come up (a loaded machine runs the sanitizer builds beside).
constexpr auto startTimeout = std::chrono::seconds(30);
constexpr auto pollPause = std::chrono::milliseconds(20);

// The program's full path from PATH; empty when it is not there.
std::string findOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size())
    {
        const auto end = std::min(folders.find(':', start), folders.size());
        const auto candidate = folders.substr(start, end - start) + "/" + program;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// This process's environment with the named variables replaced or added ("NAME=value").
std::vector<std::string> environmentWith(const std::vector<std::string>& replacements)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        bool replaced = false;
        for (const auto& replacement : replacements)
            replaced = replaced || std::strncmp(*entry, replacement.c_str(), replacement.find('=') + 1) == 0;
        if (!replaced)
            entries.emplace_back(*entry);
    }
    entries.insert(entries.end(), replacements.begin(), replacements.end());
    return entries;
}

// Starts the program (found on PATH) with its standard streams on /dev/null and `passed`, when given,
// as its descriptor 3. It is sent SIGTERM should this thread end first, so that a test process that
// dies leaves no X server behind. -1 when it cannot start.
pid_t startProgram(std::vector<std::string> arguments, std::vector<std::string> environment, int passed = -1)
{
    const auto path = findOnPath(arguments.front());
    if (path.empty())
        return -1;
    const auto argv = programArgumentsOf(arguments);
    const auto envp = programArgumentsOf(environment);
    const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Only async-signal-safe calls from here on: the test process may run other threads.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(nowhere, 0);
        ::dup2(nowhere, 1);
        ::dup2(nowhere, 2);
        if (passed == 3)
            ::fcntl(3, F_SETFD, 0);
        else if (passed >= 0)
            ::dup2(passed, 3);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(nowhere);
    return child;
}

void endProgram(pid_t& program)
{
    if (program <= 0)
        return;
    ::kill(program, SIGTERM);
    int status = 0;
    ::waitpid(program, &status, 0);
    program = -1;
}

bool hasEnded(pid_t program)
{
    int status = 0;
    return ::waitpid(program, &status, WNOHANG) == program;
}

// Whether a window manager has announced itself on the display's root window.
bool isManagedBySomeWindowManager(Display* display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const bool announced =
        XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &remaining, &data) == Success &&
        type == XA_WINDOW && count == 1;
    if (data != nullptr)
        XFree(data);
    return announced;
}
} // namespace

WindowManagedDisplay::WindowManagedDisplay()
{
    if (!startServer() || !startWindowManager())
        return;
    if (const char* current = std::getenv("DISPLAY"))
    {
        hadDisplay = true;
        previousDisplay = current;
    }
    ::setenv("DISPLAY", displayName.c_str(), 1);
}

WindowManagedDisplay::~WindowManagedDisplay()
{
    if (isManaged())
    {
        if (hadDisplay)
            ::setenv("DISPLAY", previousDisplay.c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }
    endProgram(windowManager);
    endProgram(server);
    if (!home.empty())
        juce::File(juce::String(home)).deleteRecursively();
}

bool WindowManagedDisplay::startServer()
{
    // Numbers far from those of xvfb-run (99 up) and from 0, which programs without a DISPLAY fall back
    // on; spread by process, since test processes start their servers at the same moments.
    constexpr int firstNumber = 400;
    constexpr int numbers = 500;
    constexpr int attempts = 50;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        const auto number = std::to_string(firstNumber + (static_cast<int>(::getpid()) + attempt) % numbers);
        if (::access(("/tmp/.X" + number + "-lock").c_str(), F_OK) == 0)
            continue;
        // Xvfb writes its display number to descriptor 3 once it takes connections, and ends at once
        // when another server has the number.
        int readyPipe[2];
        if (::pipe2(readyPipe, O_CLOEXEC) != 0)
            break;
        server = startProgram(
            {"Xvfb", ":" + number, "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
            environmentWith({}), readyPipe[1]);
        ::close(readyPipe[1]);
        if (server <= 0)
        {
            ::close(readyPipe[0]);
            problemText = "Xvfb is not installed";
            return false;
        }
        std::string written;
        const auto deadline = std::chrono::steady_clock::now() + startTimeout;
        while (written.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
        {
            pollfd readable{readyPipe[0], POLLIN, 0};
            if (::poll(&readable, 1, static_cast<int>(pollPause.count())) <= 0)
                continue;
            char bytes[16];
            const auto count = ::read(readyPipe[0], bytes, sizeof(bytes));
            if (count <= 0)
                break;
            written.append(bytes, static_cast<std::size_t>(count));
        }
        ::close(readyPipe[0]);
        if (written.find('\n') != std::string::npos)
        {
            displayName = ":" + number;
            return true;
        }
        endProgram(server);
    }
    problemText = "Xvfb did not start";
    return false;
}

bool WindowManagedDisplay::startWindowManager()
{
    // A home of its own: the window manager reads no user's settings and writes nowhere else. New
    // windows are not given the focus: a window has it only when someone asks for it (the host, for
    // its main window), so that a window that takes the focus shows.
    const auto homeFolder = makeUniqueTemporaryFolder("sampler-window-manager-");
    home = homeFolder.getFullPathName().toStdString();
    const auto settings = homeFolder.getChildFile("rc.xml");
    settings.replaceWithText("<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
                             "<focus><focusNew>no</focusNew></focus></openbox_config>\n");
    windowManager =
        startProgram({"openbox", "--sm-disable", "--config-file", settings.getFullPathName().toStdString()},
                     environmentWith({"DISPLAY=" + displayName, "HOME=" + home}));
    if (windowManager <= 0)
    {
        problemText = "openbox is not installed";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    Display* display = nullptr;
    bool managed = false;
    while (!managed && std::chrono::steady_clock::now() < deadline)
    {
        if (hasEnded(windowManager))
        {
            windowManager = -1;
            break;
        }
        // A connection may be turned away while the window manager connects at the same moment.
        if (display == nullptr)
            display = XOpenDisplay(displayName.c_str());
        managed = display != nullptr && isManagedBySomeWindowManager(display);
        if (!managed)
            std::this_thread::sleep_for(pollPause);
    }
    if (display != nullptr)
        XCloseDisplay(display);
    if (!managed)
        problemText = "openbox did not manage the display " + displayName;
    return managed;
}
