#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class PluginFormat
{
    vst3,
    vst2
};

struct HostOptions
{
    std::string pluginPath;
    PluginFormat format = PluginFormat::vst3;
    bool report = false;
    bool listParameters = false;
    bool checkLayouts = false;
    int cycles = 0;
    std::string renderPath;
    std::string noteList;
    std::string midiFilePath;
    double seconds = 2.0;
    double settleSeconds = 0.0;
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool allChannels = false;
    bool offline = false;
    bool describeParameters = false;
    std::vector<std::pair<int, float>> parameterValues; // index, normalised value
    std::string saveStatePath;
    std::string restoreStatePath;
    double waitSeconds = 0.0; // after creation and any restore, before the steps that follow
    bool awaitLoad = false;   // after the state and parameter steps: no load under way any more
    // After a restore: how long the plug-in may take until its state is no longer the chunk handed to
    // it (it has loaded the instrument and laid the chunk over it).
    std::optional<double> awaitRestoreSeconds;
    std::optional<double> hostCallsTimeoutSeconds; // after the state and parameter steps
    int pickProgram = -1; // picked on fresh instances while their first instrument loads
    int pickRepeats = 1;
    std::string editorPicturePath;
    int editorCycles = 0;
    double editorSeconds = 10.0; // how long the pictured editor may take to settle
    int editorWidth = 0;         // the size the pictured editor must reach; 0: any
    int editorHeight = 0;
    std::string editorWindowTitle; // a window the open editor must bring on screen
    bool closeEditorFirst = false; // close the editor while that window is still up
    std::optional<std::pair<int, int>> editorClick; // where to click in the editor to bring it up
    std::string awaitWindowTitle;  // a window of the plug-in to wait for before the editor steps
    bool mainWindow = false;       // then show a main window of the host's own over the whole screen
    bool reportStacking = false;   // print what is on top, and what has the focus, after each window step

    bool usesEditor() const
    {
        return !editorPicturePath.empty() || editorCycles > 0 || !editorWindowTitle.empty() ||
               !awaitWindowTitle.empty() || mainWindow;
    }
};

// Parses the command line. Returns no options and fills `message` when the line is wrong or help was
// asked for (`helpRequested` tells which).
std::optional<HostOptions> parseHostOptions(int argc, char** argv, std::string& message, bool& helpRequested);

// The usage text printed by --help.
std::string hostUsage(const char* programName);
