#pragma once

#include "tools/host/HostScreen.h"
#include "tools/host/MidiSchedule.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct BusReport
{
    std::string name;
    int channels = 0;
};

// VST2: one output channel as the plug-in describes it.
struct PinReport
{
    std::string label;
    std::string flags; // by name, separated by blanks: "active", "stereo" (first of a pair), "speaker"
};

// What a plug-in tells its host about itself.
struct PluginReport
{
    std::string format;
    std::string name;
    std::string vendor;
    std::string version;
    std::string uniqueId;      // VST2 only: the four-character ID
    std::string category;      // VST3: the sub-categories; VST2: the plug-in category code
    std::string programChunks; // VST2 only: "yes" when the state is saved as one chunk
    bool isSynth = false;
    bool acceptsMidi = false;
    bool producesMidi = false;
    bool hasEditor = false;
    double tailSeconds = 0.0; // VST3
    std::string tailSamples;  // VST2 only: the tail the plug-in answers, in samples
    std::vector<BusReport> inputBuses;
    std::vector<BusReport> outputBuses;
    std::vector<PinReport> outputPins; // VST2: one per output channel
    int numInputChannels = 0;
    int numOutputChannels = 0;
    std::vector<std::string> programs;
    std::vector<std::string> parameters;
};

// What a host can learn about one parameter beyond its name.
struct ParameterDetail
{
    std::string id;     // VST3: the parameter's numeric ID; VST2: its index
    std::string label;  // unit label
    float value = 0.0f; // normalised: VST3 the default, VST2 the value at creation
    std::string groups; // VST3: the names of its groups, outermost first, joined by " | "
};

// The calls a plug-in made to its host on its own since it was created.
struct HostCallCounts
{
    int updateDisplay = 0; // read the programs and parameters again
    int ioChanged = 0;     // the inputs, outputs or latency changed
};

// One live plug-in instance. All calls on the host's main thread.
class HostedPlugin
{
public:
    virtual ~HostedPlugin() = default;

    virtual PluginReport describe() = 0;
    virtual int numOutputChannels() const = 0;

    // Whether the plug-in accepts a main output of the given channel count (other buses unchanged);
    // no answer when the format gives the host no way to ask.
    virtual std::optional<bool> acceptsMainOutputChannels(int channels) = 0;

    virtual void prepare(double sampleRate, int blockSize, bool offline) = 0;
    // Events carry positions relative to the block start.
    virtual void process(float* const* outputs, int numFrames, const std::vector<ScheduledMidi>& events) = 0;
    virtual void release() = 0;

    virtual std::vector<ParameterDetail> describeParameters() = 0;
    // Sets a parameter to a normalised value; the plug-in sees it at the next processed block.
    virtual void setParameter(int index, float normalisedValue) = 0;
    // The plug-in's own state chunk, without any wrapping the format adds around it.
    virtual std::vector<unsigned char> saveState() = 0;
    virtual void restoreState(const std::vector<unsigned char>& chunk) = 0;

    // Waits until the plug-in has asked the host both to update its display and to take changed I/O
    // (as it does when an instrument has loaded), or until the time-out, and gives the counts so far.
    // No answer when the format's hosting does not count these calls.
    virtual std::optional<HostCallCounts> awaitDisplayAndIoUpdates(double /*timeoutSeconds*/)
    {
        return std::nullopt;
    }
    // Picks a program as a host's program list does; false when the format gives this host no way.
    // From then on, the programs the plug-in reports to the host as its own are recorded.
    virtual bool pickProgram(int) { return false; }
    // The programs the plug-in has reported since the last pick, in order.
    virtual std::vector<int> programsReportedSincePick() { return {}; }
    // Shows the plug-in's editor in a window of the host on `screen`. False, with `error` filled, when
    // the plug-in shows none.
    virtual bool openEditor(HostScreen& screen, std::string& error) = 0;
    // The editor's share of the host's main thread between two turns of the host's message loop
    // (VST2: effEditIdle); keeps the host's window the editor's size.
    virtual void idleEditor() = 0;
    // The window (X or Windows) that shows the editor; 0 while it is closed.
    virtual HostScreen::WindowId editorWindow() const = 0;
    virtual void closeEditor() = 0;
};

// A loaded plug-in file that makes instances.
class PluginLibrary
{
public:
    virtual ~PluginLibrary() = default;
    virtual std::unique_ptr<HostedPlugin> createInstance(double sampleRate, int blockSize,
                                                         std::string& error) = 0;
};

std::unique_ptr<PluginLibrary> loadVst3Library(const std::string& bundlePath, std::string& error);
std::unique_ptr<PluginLibrary> loadVst2Library(const std::string& libraryPath, std::string& error);

// Prints the report as "key: value" lines; parameters are counted, and named only when asked.
void printReport(const PluginReport& report, bool listParameters);
// Prints the counts of the plug-in's own calls and the program names read after them.
void printHostCalls(const HostCallCounts& counts, const std::vector<std::string>& programs);
// Prints "parameter-id i", "parameter-label i", "parameter-value i" and "parameter-groups i" lines.
void printParameterDetails(const std::vector<ParameterDetail>& details);
