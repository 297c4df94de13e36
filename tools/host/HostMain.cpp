// sampler_host: a headless host for the built plug-ins. See --help.
#include "tools/host/EditorSession.h"
#include "tools/host/HostOptions.h"
#include "tools/host/HostedPlugin.h"
#include "tools/host/MessageLoop.h"
#include "tools/host/MidiSchedule.h"
#include "tools/host/Rendering.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

namespace
{
// Upper bound for each wait in awaitNoLoadUnderWay.
constexpr int settleTimeoutMilliseconds = 30000;
// Enough 60 Hz ticks of JUCE's hosting timer for a report it hands back to reach the plug-in.
constexpr int pickEchoWindowMilliseconds = 100;
// How long each of the editor cycles shows the editor.
constexpr double editorCycleSeconds = 0.1;

// Prints the message and returns exit status 1, so each step can write `return fail(...)`.
int fail(const std::string& message)
{
    std::cerr << "error: " << message << "\n";
    return 1;
}

// nullopt means the hosting format gave no way to put the question, as distinct from a refusal.
const char* layoutAnswer(const std::optional<bool>& answer)
{
    if (!answer.has_value())
        return "not asked (the format offers no way)";
    return *answer ? "accepted" : "refused";
}

// A MIDI file takes precedence over a note list; with neither, the event list stays empty and the
// call succeeds.
bool collectEvents(const HostOptions& options, std::vector<ScheduledMidi>& events, std::string& error)
{
    if (!options.midiFilePath.empty())
        return readMidiFile(options.midiFilePath, options.sampleRate, events, error);
    if (!options.noteList.empty())
        return parseNoteList(options.noteList, options.sampleRate, events, error);
    return true;
}

// One short note so that every create/destroy cycle also processes MIDI.
std::vector<ScheduledMidi> cycleNote()
{
    std::vector<ScheduledMidi> events;
    std::string unused;
    // The parse error is ignored, and 48000 is passed whatever options.sampleRate is, so the
    // note's timing is fixed at that rate.
    parseNoteList("60:100:0:0.001", 48000.0, events, unused);
    return events;
}

// False when the file cannot be opened or a read error occurs; an empty file gives true with no
// bytes.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    return !stream.bad();
}

// Truncates any existing file; false when opening or writing fails.
bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(stream);
}

// Our plug-in's state names its instrument, then holds its settings unless a load is under way.
std::string instrumentNamedBy(const std::vector<unsigned char>& state, bool& loadUnderWay)
{
    // The state is the name, a zero byte, then the settings. A load counts as under way when there
    // is no zero byte or nothing follows it: "Bells\0" reads as loading, "Bells\0xyz" does not.
    // With no zero byte, the whole state is taken as the name.
    const auto zero = std::find(state.begin(), state.end(), 0);
    loadUnderWay = zero == state.end() || zero + 1 == state.end();
    return std::string(state.begin(), zero);
}

// Runs the message loop until the plug-in's state shows no load under way; false after the time-out.
// `instrument` gets the instrument the state names.
bool awaitNoLoadUnderWay(HostedPlugin& plugin, std::string& instrument)
{
    // Polls saveState on each turn of the loop; `instrument` keeps the last name read, even when
    // the wait times out.
    return runMessageLoopUntil(
        [&]
        {
            bool loading = true;
            instrument = instrumentNamedBy(plugin.saveState(), loading);
            return !loading;
        },
        settleTimeoutMilliseconds);
}

// Space-separated; empty when there are no values.
std::string joined(const std::vector<int>& values)
{
    std::string text;
    for (const int value : values)
        text += (text.empty() ? "" : " ") + std::to_string(value);
    return text;
}

// Each repeat creates and prepares a fresh instance from the same library, picks the program, and
// prints the instrument it settles on together with the programs the plug-in reported since the
// pick.
int runProgramPicks(const HostOptions& options, PluginLibrary& library)
{
    for (int repeat = 0; repeat < options.pickRepeats; ++repeat)
    {
        std::string error;
        auto instance = library.createInstance(options.sampleRate, options.blockSize, error);
        if (instance == nullptr)
            return fail(error);
        instance->prepare(options.sampleRate, options.blockSize, options.offline);
        if (!instance->pickProgram(options.pickProgram))
            return fail("cannot pick program " + std::to_string(options.pickProgram));

        std::string instrument;
        // Waits once for the pick's load, then runs the loop long enough for JUCE to hand a report
        // back, then waits again so that anything the echo starts has also finished before the
        // result is printed.
        if (!awaitNoLoadUnderWay(*instance, instrument))
            return fail("the plug-in did not settle after the pick");
        runMessageLoopFor(pickEchoWindowMilliseconds);
        if (!awaitNoLoadUnderWay(*instance, instrument))
            return fail("the plug-in did not settle after the pick");

        const auto label = std::to_string(repeat);
        std::cout << "pick " << label << ": " << instrument << "\n"
                  << "pick-reports " << label << ": " << joined(instance->programsReportedSincePick())
                  << "\n";
        instance->release();
    }
    std::cout << "picks: " << options.pickRepeats << "\n";
    return 0;
}

// Restores a state, waits, sets parameters, describes them and saves the state, in that order.
int runStateAndParameterSteps(const HostOptions& options, HostedPlugin& plugin)
{
    // The restore step runs before the optional wait, parameter setting, description and save, in
    // that order.
    if (!options.restoreStatePath.empty())
    {
        std::vector<unsigned char> chunk;
        if (!readFile(options.restoreStatePath, chunk))
            return fail("cannot read " + options.restoreStatePath);
        plugin.restoreState(chunk);
        std::cout << "state-restored: " << chunk.size() << "\n";
        // Taking up the restored state is judged by saveState no longer returning the exact bytes
        // that were restored; this wait happens only when awaitRestoreSeconds is given.
        if (options.awaitRestoreSeconds.has_value() &&
            !runMessageLoopUntil([&] { return plugin.saveState() != chunk; },
                                 *options.awaitRestoreSeconds * 1000.0))
            return fail("the plug-in did not take up the restored state");
    }
    // This sleep blocks the thread without running the message loop.
    if (options.waitSeconds > 0.0)
        juce::Thread::sleep(static_cast<int>(options.waitSeconds * 1000.0));
    if (!options.parameterValues.empty())
    {
        // The instance is prepared so that parameter changes are set and processed, with no MIDI
        // events, before it is released again.
        plugin.prepare(options.sampleRate, options.blockSize, options.offline);
        for (const auto& [index, value] : options.parameterValues)
            plugin.setParameter(index, value);
        processSilently(plugin, {}, options.blockSize, 2);
        plugin.release();
        std::cout << "parameters-set: " << options.parameterValues.size() << "\n";
    }
    if (options.describeParameters)
        printParameterDetails(plugin.describeParameters());
    if (!options.saveStatePath.empty())
    {
        const auto chunk = plugin.saveState();
        if (!writeFile(options.saveStatePath, chunk))
            return fail("cannot write " + options.saveStatePath);
        std::cout << "state-bytes: " << chunk.size() << "\n";
    }
    return 0;
}

// Short-circuits: writePng is not tried when the capture failed, and `error` holds the message of
// whichever step failed.
int saveEditorPictureStep(const HostOptions& options, HostedPlugin& plugin, HostScreen& screen)
{
    EditorPicture picture;
    std::string error;
    if (!captureSettledEditor(plugin, screen, options.editorSeconds, options.editorWidth,
                              options.editorHeight, picture, error) ||
        !writePng(options.editorPicturePath, picture, error))
        return fail(error);
    std::cout << "editor-picture: " << options.editorPicturePath << "\n"
              << "editor-width: " << picture.width << "\n"
              << "editor-height: " << picture.height << "\n";
    return 0;
}

// Renders to the WAV file; with editor cycles, on an audio thread of its own at real-time pace while
// this (the message) thread opens and closes the editor.
int renderStep(const HostOptions& options, HostedPlugin& plugin, const std::vector<ScheduledMidi>& events,
               HostScreen* screen)
{
    // Preparing before the settle sleep means the settle time runs after preparation.
    plugin.prepare(options.sampleRate, options.blockSize, options.offline);
    if (options.settleSeconds > 0.0)
        juce::Thread::sleep(static_cast<int>(options.settleSeconds * 1000.0));
    RenderResult result;
    // Editor cycles need a screen, so without one the render runs on this thread alone.
    const bool cycling = options.editorCycles > 0 && screen != nullptr;
    const RenderSettings settings{options.sampleRate, options.blockSize, options.seconds, options.allChannels,
                                  cycling};
    std::string error;
    bool rendered = false;
    std::string cycleError;
    bool cycled = true;
    if (cycling)
    {
        // The audio thread and this thread write separate result variables; join comes before
        // either is read.
        std::thread audio(
            [&] { rendered = renderToWav(plugin, events, settings, options.renderPath, result, error); });
        cycled = cycleEditor(plugin, *screen, options.editorCycles, editorCycleSeconds, cycleError);
        audio.join();
    }
    else
    {
        rendered = renderToWav(plugin, events, settings, options.renderPath, result, error);
    }
    // Released only after both threads are done. A render error is reported before a cycle error.
    plugin.release();
    if (!rendered)
        return fail(error);
    if (!cycled)
        return fail(cycleError);
    std::cout << "render-file: " << options.renderPath << "\n"
              << "render-frames: " << result.frames << "\n"
              << "render-channels: " << result.channelsWritten << "\n"
              << "render-events: " << events.size() << "\n"
              << "render-peak: " << result.peak << "\n"
              << "render-first-sound: " << result.firstSoundingFrame << "\n";
    if (cycling)
        std::cout << "editor-cycles: " << options.editorCycles << "\n";
    return 0;
}

// Runs the requested steps in a fixed order on the first instance: report, layouts, state and
// parameters, load wait, host calls, editor picture, window steps, then render or editor cycles.
// That instance is then destroyed before program picks and create/destroy cycles make their own.
// The first failing step's status is returned.
int runHost(const HostOptions& options, HostScreen* screen)
{
    std::vector<ScheduledMidi> events;
    std::string error;
    if (!collectEvents(options, events, error))
        return fail(error);

    // The plug-in format option chooses which loader opens the library.
    auto library = options.format == PluginFormat::vst3 ? loadVst3Library(options.pluginPath, error)
                                                        : loadVst2Library(options.pluginPath, error);
    if (library == nullptr)
        return fail(error);

    auto plugin = library->createInstance(options.sampleRate, options.blockSize, error);
    if (plugin == nullptr)
        return fail(error);

    if (options.report)
        printReport(plugin->describe(), options.listParameters);

    if (options.checkLayouts)
    {
        std::cout << "layout main-mono: " << layoutAnswer(plugin->acceptsMainOutputChannels(1)) << "\n";
        std::cout << "layout main-stereo: " << layoutAnswer(plugin->acceptsMainOutputChannels(2)) << "\n";
    }

    if (const int status = runStateAndParameterSteps(options, *plugin); status != 0)
        return status;

    if (options.awaitLoad)
    {
        std::string instrument;
        if (!awaitNoLoadUnderWay(*plugin, instrument))
            return fail("the plug-in's instrument did not finish loading");
        std::cout << "loaded: " << instrument << "\n";
    }

    if (options.hostCallsTimeoutSeconds.has_value())
    {
        // A host sets the instance up before it takes the plug-in's reports.
        plugin->prepare(options.sampleRate, options.blockSize, options.offline);
        // Preparing and releasing around the wait follows the comment above; nullopt means the
        // format's hosting keeps no counts.
        const auto counts = plugin->awaitDisplayAndIoUpdates(*options.hostCallsTimeoutSeconds);
        plugin->release();
        if (!counts.has_value())
            return fail("this format's hosting does not count the plug-in's calls");
        printHostCalls(*counts, plugin->describe().programs);
    }

    // Dereferences the screen, which main opens only when options.usesEditor() is true.
    if (!options.editorPicturePath.empty())
        if (const int status = saveEditorPictureStep(options, *plugin, *screen); status != 0)
            return status;

    // With --report-stacking, what is on top and what has the focus once `window` has come.
    const auto reportStacking = [&](HostScreen::WindowId window, const char* step, std::string& stepError)
    {
        // Without --report-stacking this returns true at once, without waiting for the window
        // manager.
        if (!options.reportStacking)
            return true;
        HostScreen::Stacking stacking;
        if (!awaitStacking(*plugin, *screen, window, options.editorSeconds, stacking, stepError))
            return false;
        std::cout << "top-window " << step << ": " << stacking.top << "\n"
                  << "focus-window " << step << ": " << stacking.focus << "\n";
        return true;
    };

    if (!options.awaitWindowTitle.empty())
    {
        // Stacking is read only after the window has shown; its id is looked up again by title.
        if (!awaitWindow(*plugin, *screen, options.awaitWindowTitle, options.editorSeconds, error) ||
            !reportStacking(screen->findWindowTitled(options.awaitWindowTitle), "window", error))
            return fail(error);
        std::cout << "window: " << options.awaitWindowTitle << "\n";
    }

    // showMainWindow is evaluated as the argument, so the main window is shown even when stacking
    // is not reported.
    if (options.mainWindow && !reportStacking(screen->showMainWindow(), "main-window", error))
        return fail(error);

    if (!options.editorWindowTitle.empty())
    {
        // whileShown is assigned after this aggregate initialisation because it captures
        // reportStacking and the plug-in.
        EditorWindowSession session{
            options.editorWindowTitle, options.editorSeconds,
            options.closeEditorFirst ? WindowSessionEnd::closeEditorFirst : WindowSessionEnd::closeWindowFirst,
            options.editorClick};
        session.whileShown = [&](std::string& stepError)
        { return reportStacking(plugin->editorWindow(), "editor", stepError); };
        bool stillShown = false;
        if (!awaitEditorWindow(*plugin, *screen, session, stillShown, error))
            return fail(error);
        std::cout << "editor-window: " << options.editorWindowTitle << "\n";
        if (options.closeEditorFirst)
            std::cout << "window-after-editor: " << (stillShown ? "shown" : "gone") << "\n";
    }

    // A render takes precedence; its editor cycles then run beside the audio thread, and only
    // without a render do they run here alone.
    if (!options.renderPath.empty())
    {
        if (const int status = renderStep(options, *plugin, events, screen); status != 0)
            return status;
    }
    else if (options.editorCycles > 0)
    {
        std::string cycleError;
        if (!cycleEditor(*plugin, *screen, options.editorCycles, editorCycleSeconds, cycleError))
            return fail(cycleError);
        std::cout << "editor-cycles: " << options.editorCycles << "\n";
    }
    // Destroys the first instance so that the later steps create theirs from the library with this
    // one gone.
    plugin.reset();

    if (options.pickProgram >= 0)
        if (const int status = runProgramPicks(options, *library); status != 0)
            return status;

    if (options.cycles > 0)
    {
        // Built once and replayed in every cycle.
        const auto note = cycleNote();
        std::vector<int> stateSizes;
        for (int cycle = 0; cycle < options.cycles; ++cycle)
        {
            auto instance = library->createInstance(options.sampleRate, options.blockSize, error);
            if (instance == nullptr)
                return fail("cycle " + std::to_string(cycle + 1) + ": " + error);
            instance->prepare(options.sampleRate, options.blockSize, options.offline);
            processSilently(*instance, note, options.blockSize, 2);
            instance->release();
            // The state is saved after release, and the sizes from all cycles are printed together
            // for comparison.
            stateSizes.push_back(static_cast<int>(instance->saveState().size()));
        }
        std::cout << "cycles: " << options.cycles << "\n"
                  << "cycle-state-bytes: " << joined(stateSizes) << "\n";
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::string message;
    bool helpRequested = false;
    // Help is checked before validity, so a help request prints usage and exits 0 even when the
    // rest of the command line is wrong.
    const auto options = parseHostOptions(argc, argv, message, helpRequested);
    if (helpRequested)
    {
        std::cout << hostUsage(argv[0]);
        return 0;
    }
    if (!options.has_value())
    {
        std::cerr << "error: " << message << "\n\n" << hostUsage(argv[0]);
        // Status 2 marks a command-line error, as opposed to 1 for a failed step.
        return 2;
    }

    // The screen is opened before JUCE starts (see HostScreen) and closed after JUCE has finished.
    std::unique_ptr<HostScreen> screen;
    // `screen` is declared outside the block below, so it is destroyed only after the JUCE
    // initialiser's destructor has run.
    if (options->usesEditor())
    {
        screen = HostScreen::open(message);
        if (screen == nullptr)
            return fail(message);
    }

    int status = 0;
    {
        // Keeps JUCE's GUI and message system initialised while runHost runs, with this thread as
        // the message thread.
        const juce::ScopedJuceInitialiser_GUI juce;
        status = runHost(*options, screen.get());
    }
    // Flushes output that was written with "\n" rather than std::endl before the exit status is
    // returned.
    std::cout.flush();
    return status;
}
