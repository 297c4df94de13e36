#include "tests/plugin/HostProcess.h"

#include "tests/plugin/ProgramArguments.h"
#include "tests/plugin/UniqueTemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fcntl.h>
#include <sstream>

extern char** environ;

std::string HostRun::operator[](const std::string& key) const
{
    const auto found = values.find(key);
    return found != values.end() ? found->second : "<missing " + key + ">";
}

HostRun runHost(const std::vector<std::string>& arguments, const std::string& home,
                const std::vector<std::string>& environment, int timeoutSeconds, bool onDisplay)
{
    HostRun run;
    const auto scratch = makeUniqueTemporaryFolder("sampler-host-run-");
    scratch.createDirectory();
    const auto outputFile = scratch.getChildFile("stdout").getFullPathName().toStdString();
    const auto errorFile = scratch.getChildFile("stderr").getFullPathName().toStdString();

    std::vector<std::string> argumentStore{SAMPLER_HOST_PATH};
    argumentStore.insert(argumentStore.end(), arguments.begin(), arguments.end());
    const auto argv = programArgumentsOf(argumentStore);

    // The host runs headless, as on a build server, unless it shows the editor: without a display the
    // plug-in shows no chooser or alert window (a bare X server without a window manager would make
    // them fail). JUCE falls back to display :0 when DISPLAY is unset; a name that cannot be opened
    // keeps the host headless whatever X servers run on this machine.
    // Under AddressSanitizer the host leaves leak checking out: JUCE's hosting unloads the plug-in's
    // module before the host exits, after which blocks that only the module's statics held look
    // leaked. The in-process tests check the same code for leaks.
    std::vector<std::string> environmentStore;
    std::string sanitizerOptions = "ASAN_OPTIONS=";
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0)
            sanitizerOptions = std::string(*entry) + ":";
        else if (std::strncmp(*entry, "HOME=", 5) != 0 && (onDisplay || std::strncmp(*entry, "DISPLAY=", 8) != 0))
            environmentStore.emplace_back(*entry);
    }
    environmentStore.push_back(sanitizerOptions + "detect_leaks=0");
    if (!onDisplay)
        environmentStore.push_back("DISPLAY=:none");
    environmentStore.push_back("HOME=" + home);
    environmentStore.insert(environmentStore.end(), environment.begin(), environment.end());
    const auto envp = programArgumentsOf(environmentStore);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A process group of its own: whatever the host starts (the framework forks helpers of its own)
    // ends with it, also a child that never reached its program.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        run.errors = std::string("cannot start the host: ") + std::strerror(spawned);
        scratch.deleteRecursively();
        return run;
    }

    // The host is left unreaped until its group has been ended: its process id, which names the group,
    // cannot be taken by another process meanwhile.
    siginfo_t ended{};
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;
    while (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid == 0)
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            run.timedOut = true;
            break;
        }
        juce::Thread::sleep(5);
    }
    ::kill(-child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.exitCode = 128 + WTERMSIG(status);

    run.output = juce::File(outputFile).loadFileAsString().toStdString();
    run.errors = juce::File(errorFile).loadFileAsString().toStdString();
    scratch.deleteRecursively();

    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line))
    {
        const auto colon = line.find(": ");
        if (colon != std::string::npos)
            run.values[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return run;
}
