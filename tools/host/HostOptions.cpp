/*
 * Turns the host tool's command line into a HostOptions value and supplies the matching usage
 * text. parseHostOptions walks argv once, from left to right: flags set fields directly, and
 * options that take a value pull the next argument through a helper that also advances the loop
 * index. Numbers are checked against a fixed range for each option. Any error stores a message and
 * returns an empty result. Once the loop ends, the function checks the whole set: a plug-in path
 * is required, notes and a MIDI file exclude each other, the format is guessed from the path, and
 * a report is turned on when no action was asked for.
 */
#include "tools/host/HostOptions.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace
{
// The size check comes first so that text.size() - suffix.size() cannot wrap around on an unsigned
// value when the text is shorter than the suffix. An empty suffix always matches.
bool endsWith(const std::string& text, std::string_view suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Accepts a number only if strtod uses up the whole text. end == text rejects an empty string or
// one with no digits, and a non-null *end rejects trailing characters, so "12x" fails. value is
// written even when the parse fails, so callers must check the result before using it.
bool parseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}
} // namespace

// Builds the help text with the given program name in the first line; the caller decides where to
// print it. The option list here should be kept in step with the branches in parseHostOptions.
std::string hostUsage(const char* programName)
{
    std::ostringstream text;
    text << "Usage: " << programName << " --plugin PATH [options]\n"
         << "\n"
         << "Loads a VST3 bundle (X.vst3) or a VST2 plug-in (X.so, or X.dll on Windows), prints what it\n"
         << "reports and plays MIDI into it. With no action option, --report is implied.\n"
         << "\n"
         << "  --plugin PATH        plug-in to load: a .vst3 bundle or a VST2 .so or .dll\n"
         << "  --format vst3|vst2   plug-in format (default: from the file name)\n"
         << "  --report             print name, vendor, version, kind, buses, programs and parameters\n"
         << "  --list-parameters    like --report, and name every parameter\n"
         << "  --check-layouts      ask whether a mono and a stereo main output are accepted\n"
         << "  --cycles N           create and destroy the plug-in N more times, processing two blocks and\n"
         << "                       saving the state each time (sizes printed as cycle-state-bytes)\n"
         << "  --pick-program P     on a fresh plug-in, prepared, pick program P while its first instrument\n"
         << "                       loads; run the message loop until the state shows no load under way\n"
         << "                       and print the instrument it names (pick i) and the programs the plug-in\n"
         << "                       reported meanwhile (pick-reports i); VST3 only\n"
         << "  --pick-repeats N     do --pick-program on N fresh plug-ins (default 1)\n"
         << "  --render FILE.wav    render the MIDI below into a 32-bit float WAV file\n"
         << "  --notes LIST         notes to play, comma separated: NOTE[:VELOCITY[:START[:LENGTH]]]\n"
         << "                       NOTE is a MIDI number or a name such as C4, F#3, Bb2 (C4 = 60);\n"
         << "                       START and LENGTH in seconds (default: after the previous note, 0.5)\n"
         << "  --midi FILE.mid      play a Standard MIDI File (all tracks merged)\n"
         << "  --seconds S          length of the rendering (default 2; a MIDI file extends it)\n"
         << "  --rate HZ            sample rate (default 48000)\n"
         << "  --block N            block size (default 512)\n"
         << "  --settle S           wait S seconds after preparing, before rendering (lets the plug-in\n"
         << "                       finish loading its instrument in the background)\n"
         << "  --all-channels       write every output channel, not only the main pair\n"
         << "  --offline            process as non-realtime rendering\n"
         << "  --restore-state FILE hand the plug-in the state chunk stored in FILE\n"
         << "  --await-restore S    after --restore-state, run the message loop until the plug-in's state\n"
         << "                       is no longer the chunk handed to it (its load and restore have ended);\n"
         << "                       fail after S seconds\n"
         << "  --wait S             wait S seconds after creating the plug-in and restoring a state, before\n"
         << "                       setting parameters (the plug-in may load meanwhile)\n"
         << "  --set-parameter I=V  set parameter I to the normalised value V (repeatable), then process\n"
         << "                       two blocks so that the plug-in takes the values\n"
         << "  --describe-parameters print each parameter's ID, label, value and groups\n"
         << "  --save-state FILE    write the plug-in's state chunk to FILE (after the steps above)\n"
         << "  --await-load         after the steps above, run the message loop until the plug-in's state\n"
         << "                       shows no instrument load under way (at most 30 s) and print the\n"
         << "                       instrument it names\n"
         << "  --await-host-calls S prepare the plug-in, then wait up to S seconds until it has asked the host\n"
         << "                       to update its display and its I/O (VST2; it does both once an instrument\n"
         << "                       has loaded and the host has set it up), then print how often it asked\n"
         << "                       and the program names read again\n"
         << "  --editor-picture FILE.png\n"
         << "                       open the plug-in's editor in a window of the host, wait until its\n"
         << "                       picture has settled (at most --editor-seconds), save what the screen\n"
         << "                       shows of its window as a PNG file, close it\n"
         << "  --editor-size WxH    with --editor-picture, also wait until the editor has this size (an\n"
         << "                       editor opened during a load takes its player's size when it ends)\n"
         << "  --editor-cycles N    open and close the editor N times, each shown for a tenth of a second;\n"
         << "                       with --render, while the rendering runs at real-time pace on its own\n"
         << "                       thread\n"
         << "  --editor-window TITLE\n"
         << "                       open the plug-in's editor, run the message loop until a window with\n"
         << "                       exactly this title is on the screen (an alert of the plug-in, at most\n"
         << "                       --editor-seconds), close that window as a user would and wait until it\n"
         << "                       has gone (as long again at most), close the editor\n"
         << "  --close-editor-first with --editor-window: close the editor while that window is still up\n"
         << "                       instead, run the message loop for a second and print whether the\n"
         << "                       window is still shown (window-after-editor: shown or gone)\n"
         << "  --editor-click X,Y   with --editor-window: click at X,Y in the editor (every second until\n"
         << "                       the window shows)\n"
         << "  --await-window TITLE before the editor steps, run the message loop until a window of the\n"
         << "                       plug-in with exactly this title is on the screen (at most\n"
         << "                       --editor-seconds)\n"
         << "  --main-window        after --await-window, show a window of the host's own over the whole\n"
         << "                       screen and make it the active window, as a host's main window appears\n"
         << "                       once its session has loaded\n"
         << "  --report-stacking    when the --await-window window shows, when the main window is shown and\n"
         << "                       when the editor shows the --editor-window window: wait until the window\n"
         << "                       manager stacks the new window, let a second pass and print the title of\n"
         << "                       the window on top of all others (top-window STEP) and of the window with\n"
         << "                       the input focus (focus-window STEP), STEP being window, main-window or\n"
         << "                       editor; needs a window manager\n"
         << "  --editor-seconds S   how long the pictured editor may take to settle, or the window to\n"
         << "                       show (default 10)\n"
         << "  --help               show this text\n"
         << "\n"
         << "The report is printed as 'key: value' lines. Exit status 0 on success, 1 when the plug-in\n"
         << "cannot be loaded or a step fails, 2 for a wrong command line.\n";
    return text.str();
}

// On success, returns the filled options and leaves message untouched. An empty result means one
// of two things: help was asked for (helpRequested is true, message unchanged) or the command line
// was wrong (message holds the reason). Callers tell these apart through helpRequested.
std::optional<HostOptions> parseHostOptions(int argc, char** argv, std::string& message, bool& helpRequested)
{
    HostOptions options;
    // Reset at the start because the caller's variable may still hold an earlier value.
    helpRequested = false;
    // Records an explicit --format so that it beats the guess from the file name, no matter where
    // it stands relative to --plugin.
    bool formatGiven = false;
    // Only some options count as actions. Modifiers such as --offline, --notes, --rate or
    // --await-load leave this false, so a command line with only modifiers still gets the implied
    // --report at the end.
    bool anyAction = false;

    // Starts at 1 to skip the program name. value() may move i forward inside the body.
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // Takes the next argument as this option's value by pre-incrementing the loop index, so
        // the loop does not read it again as an option. Returns nullptr when the option is last.
        // The next argument is taken even if it looks like an option: "--plugin --report" sets the
        // path to "--report".
        const auto value = [&]() -> const char*
        {
            if (i + 1 >= argc)
                return nullptr;
            return argv[++i];
        };
        // Returns nullopt, which converts to the function's optional result at each "return
        // missing();". argument still names the option, because value() changes only i.
        const auto missing = [&]
        {
            message = "missing value after " + argument;
            return std::nullopt;
        };

        // Returns at once and ignores any later arguments. This skips the check for --plugin, so
        // --help works on its own.
        if (argument == "--help" || argument == "-h")
        {
            helpRequested = true;
            return std::nullopt;
        }
        if (argument == "--report")
        {
            options.report = anyAction = true;
        }
        else if (argument == "--list-parameters")
        {
            // --list-parameters also turns on the report it extends.
            options.report = options.listParameters = anyAction = true;
        }
        else if (argument == "--check-layouts")
        {
            options.checkLayouts = anyAction = true;
        }
        else if (argument == "--all-channels")
        {
            options.allChannels = true;
        }
        else if (argument == "--offline")
        {
            options.offline = true;
        }
        else if (argument == "--await-load")
        {
            // Not counted as an action, so "--await-load" alone still implies --report.
            options.awaitLoad = true;
        }
        else if (argument == "--describe-parameters")
        {
            options.describeParameters = anyAction = true;
        }
        else if (argument == "--editor-picture")
        {
            const char* text = value();
            if (text == nullptr)
                return missing();
            options.editorPicturePath = text;
            anyAction = true;
        }
        else if (argument == "--editor-window")
        {
            const char* text = value();
            if (text == nullptr)
                return missing();
            options.editorWindowTitle = text;
            anyAction = true;
        }
        else if (argument == "--close-editor-first")
        {
            options.closeEditorFirst = true;
        }
        else if (argument == "--main-window")
        {
            options.mainWindow = anyAction = true;
        }
        else if (argument == "--report-stacking")
        {
            options.reportStacking = true;
        }
        else if (argument == "--editor-click")
        {
            const char* text = value();
            if (text == nullptr)
                return missing();
            int x = 0;
            int y = 0;
            // Both numbers must be read. Text after Y is ignored, so "10,20px" is taken as
            // (10,20). Each coordinate must lie in 0..16384.
            if (std::sscanf(text, "%d,%d", &x, &y) != 2 || x < 0 || y < 0 || x > 16384 || y > 16384)
            {
                message = std::string("expected X,Y after --editor-click: ") + text;
                return std::nullopt;
            }
            options.editorClick = std::make_pair(x, y);
        }
        else if (argument == "--await-window")
        {
            const char* text = value();
            if (text == nullptr)
                return missing();
            options.awaitWindowTitle = text;
            anyAction = true;
        }
        else if (argument == "--editor-size")
        {
            const char* text = value();
            if (text == nullptr)
                return missing();
            // Reads straight into the options fields. If the check fails, the function returns
            // with no result, so the half-written fields never reach the caller. For example,
            // "800x600" gives width 800 and height 600. Both values must lie in 1..16384.
            if (std::sscanf(text, "%dx%d", &options.editorWidth, &options.editorHeight) != 2 ||
                options.editorWidth < 1 || options.editorHeight < 1 || options.editorWidth > 16384 ||
                options.editorHeight > 16384)
            {
                message = std::string("expected WIDTHxHEIGHT after --editor-size: ") + text;
                return std::nullopt;
            }
        }
        else if (argument == "--set-parameter" || argument == "--save-state" || argument == "--restore-state")
        {
            const char* text = value();
            if (text == nullptr)
                return missing();
            const std::string assignment = text;
            if (argument == "--save-state")
            {
                options.saveStatePath = assignment;
            }
            else if (argument == "--restore-state")
            {
                options.restoreStatePath = assignment;
            }
            else
            {
                // Splits at the first '=', so "3=0.25" gives index 3 and value 0.25. The index is
                // read as a double and truncated by the cast below, so "2.7=0.5" sets parameter 2.
                // Each occurrence appends, so a repeated index is kept twice, in command-line
                // order.
                const auto equals = assignment.find('=');
                double index = 0.0;
                double number = 0.0;
                if (equals == std::string::npos ||
                    !parseNumber(assignment.substr(0, equals).c_str(), index) ||
                    !parseNumber(assignment.substr(equals + 1).c_str(), number) || index < 0 ||
                    index > 100000 || number < 0.0 || number > 1.0)
                {
                    message = "expected INDEX=VALUE with VALUE in 0..1 after --set-parameter: " + assignment;
                    return std::nullopt;
                }
                options.parameterValues.emplace_back(static_cast<int>(index), static_cast<float>(number));
            }
            anyAction = true;
        }
        else if (argument == "--plugin" || argument == "--render" || argument == "--notes" ||
                 argument == "--midi" || argument == "--format")
        {
            const char* text = value();
            if (text == nullptr)
                return missing();
            // A repeated option overwrites the earlier value; the last one wins.
            if (argument == "--plugin")
                options.pluginPath = text;
            else if (argument == "--render")
                options.renderPath = text, anyAction = true;
            else if (argument == "--notes")
                options.noteList = text;
            else if (argument == "--midi")
                options.midiFilePath = text;
            else
            {
                const std::string format = text;
                // Only the exact lower-case words are accepted.
                if (format != "vst3" && format != "vst2")
                {
                    message = "unknown format " + format + " (vst3 or vst2)";
                    return std::nullopt;
                }
                options.format = format == "vst3" ? PluginFormat::vst3 : PluginFormat::vst2;
                formatGiven = true;
            }
        }
        else if (argument == "--cycles" || argument == "--seconds" || argument == "--rate" ||
                 argument == "--block" || argument == "--wait" || argument == "--await-restore" ||
                 argument == "--settle" ||
                 argument == "--await-host-calls" || argument == "--pick-program" ||
                 argument == "--pick-repeats" || argument == "--editor-cycles" || argument == "--editor-seconds")
        {
            // All numeric options share one parse. Each branch below tests the option name and its
            // range together, so a value out of range falls through to the final else. For
            // example, "--rate 4000" fails its own branch because 4000 < 8000, fails every later
            // branch on the name, and gets the range message.
            const char* text = value();
            if (text == nullptr)
                return missing();
            double number = 0.0;
            if (!parseNumber(text, number))
            {
                message = "not a number after " + argument + ": " + text;
                return std::nullopt;
            }
            // Whole-number options are truncated by static_cast: "--cycles 2.9" gives 2. Of this
            // group, only --cycles, --await-host-calls, --pick-program and --editor-cycles count
            // as actions.
            if (argument == "--cycles" && number >= 0 && number <= 100000)
                options.cycles = static_cast<int>(number), anyAction = true;
            else if (argument == "--seconds" && number >= 0 && number <= 3600)
                options.seconds = number;
            else if (argument == "--rate" && number >= 8000 && number <= 384000)
                options.sampleRate = number;
            else if (argument == "--block" && number >= 1 && number <= 65536)
                options.blockSize = static_cast<int>(number);
            else if (argument == "--wait" && number >= 0 && number <= 600)
                options.waitSeconds = number;
            else if (argument == "--await-restore" && number >= 0 && number <= 600)
                options.awaitRestoreSeconds = number;
            else if (argument == "--settle" && number >= 0 && number <= 60)
                options.settleSeconds = number;
            else if (argument == "--await-host-calls" && number >= 0 && number <= 600)
                options.hostCallsTimeoutSeconds = number, anyAction = true;
            else if (argument == "--pick-program" && number >= 0 && number <= 100000)
                options.pickProgram = static_cast<int>(number), anyAction = true;
            else if (argument == "--pick-repeats" && number >= 1 && number <= 100000)
                options.pickRepeats = static_cast<int>(number);
            else if (argument == "--editor-cycles" && number >= 0 && number <= 10000)
                options.editorCycles = static_cast<int>(number), anyAction = true;
            else if (argument == "--editor-seconds" && number >= 0 && number <= 600)
                options.editorSeconds = number;
            else
            {
                message = "value out of range after " + argument + ": " + text;
                return std::nullopt;
            }
        }
        else
        {
            // Every other argument is rejected, including bare positional words, so the plug-in
            // path must always come through --plugin.
            message = "unknown argument " + argument;
            return std::nullopt;
        }
    }

    // Checked only after the loop, so --plugin may appear anywhere on the line.
    if (options.pluginPath.empty())
    {
        message = "no plug-in given (--plugin PATH)";
        return std::nullopt;
    }
    // Both may be given on the command line in any order. They are only compared here, after all
    // arguments have been read.
    if (!options.noteList.empty() && !options.midiFilePath.empty())
    {
        message = "give either --notes or --midi, not both";
        return std::nullopt;
    }
    if (!formatGiven)
    {
        // Trailing slashes are removed first, so a bundle path such as "Synth.vst3/" still ends in
        // ".vst3". The loop stops at one character, so "/" is left as it is. Any other ending,
        // .so, .dll or anything else, is taken as VST2.
        std::string path = options.pluginPath;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        options.format = endsWith(path, ".vst3") ? PluginFormat::vst3 : PluginFormat::vst2;
    }
    // With no action option, the report is the default, as the usage text says.
    if (!anyAction)
        options.report = true;
    return options;
}
