// VST2 hosting of our own: JUCE's VST2 hosting assumes a fixed-size speaker array that fst declares
// open-ended, so it must not be used with these headers.
#include "tools/host/HostedPlugin.h"
#include "tools/host/SharedLibrary.h"

#include "plugin/vst2_sdk/pluginterfaces/vst2.x/aeffectx.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
using PluginEntry = AEffect* (*)(audioMasterCallback);

// The host side the plug-in may ask about. One host per process, so plain globals do.
struct Vst2HostState
{
    // Read by hostCallback. createInstance sets the rate and block size before it calls the entry
    // point, and prepare overwrites all three fields.
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool offline = false;
};
// hostCallback ignores its AEffect argument, so it cannot reach a particular Vst2Plugin; it
// answers from this one shared record instead.
Vst2HostState hostState;

// The calls the plug-in makes on its own, from whichever thread it runs its messages on.
class Vst2HostCalls
{
public:
    // The pointer-to-member picks the field to bump, for example &HostCallCounts::ioChanged.
    // notify_all comes after the lock is released, so a woken waiter can take the mutex straight
    // away.
    void count(int HostCallCounts::*counter)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++(counts.*counter);
        }
        arrived.notify_all();
    }

    // createInstance calls this before the entry point, so the counts start from zero for each new
    // instance.
    void reset()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        counts = {};
    }

    // The predicate handles spurious wakeups and returns at once if both counts are already
    // nonzero. The counts are returned whether or not the timeout expired, so the caller tells
    // success from timeout by checking the fields.
    HostCallCounts awaitDisplayAndIoUpdates(double timeoutSeconds)
    {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                         [this] { return counts.updateDisplay > 0 && counts.ioChanged > 0; });
        return counts;
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    HostCallCounts counts;
};
// Global for the same reason as hostState: the callback has no per-plug-in context.
Vst2HostCalls hostCalls;

// Queries are answered from hostState, and the two update notifications are counted in hostCalls.
// Every other opcode gets 0.
VstIntPtr hostCallback(AEffect*, int opcode, int, VstIntPtr, void* const ptr, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        // The rate is truncated to an integer, so 44100.0 gives 44100 and 88200.5 gives 88200.
        return static_cast<VstIntPtr>(hostState.sampleRate);
    case audioMasterGetBlockSize:
        return hostState.blockSize;
    case audioMasterGetCurrentProcessLevel:
        return hostState.offline ? kVstProcessLevelOffline : kVstProcessLevelRealtime;
    case audioMasterGetVendorString:
        if (ptr != nullptr)
            std::strcpy(static_cast<char*>(ptr), "Vorna");
        return 1;
    case audioMasterGetProductString:
        if (ptr != nullptr)
            std::strcpy(static_cast<char*>(ptr), "sampler_host");
        return 1;
    case audioMasterGetVendorVersion:
        return 1;
    case audioMasterUpdateDisplay:
        hostCalls.count(&HostCallCounts::updateDisplay);
        return 1;
    case audioMasterIOChanged:
        hostCalls.count(&HostCallCounts::ioChanged);
        return 1;
    default: // no time info, no automation, no window: the plug-in gets 0
        return 0;
    }
}

// The plug-in writes into a zeroed 512-byte buffer, and the last byte is forced to zero
// afterwards. If the plug-in fills all 512 bytes without a terminator, the string still ends
// inside the buffer. If it writes nothing, the result is empty.
std::string dispatchString(AEffect* effect, int opcode, int index = 0)
{
    char text[512]{};
    effect->dispatcher(effect, opcode, index, 0, text, 0.0f);
    text[sizeof(text) - 1] = '\0';
    return text;
}

// The code is read as three bytes: bits 16–23, 8–15 and 0–7. For example, 0x010203 gives "1.2.3".
// Bits above 23 are dropped, so 0x01020304 gives "2.3.4".
std::string versionText(VstIntPtr code)
{
    const auto value = static_cast<unsigned long>(code);
    return std::to_string((value >> 16) & 0xFF) + "." + std::to_string((value >> 8) & 0xFF) + "." +
           std::to_string(value & 0xFF);
}

std::string fourCharacterCode(std::int32_t id)
{
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const char c = static_cast<char>((static_cast<std::uint32_t>(id) >> shift) & 0xFF);
        code += (c >= 32 && c < 127) ? c : '?';
    }
    return code;
}

// fst's pin record ends with the short label, without the reserved tail that hosts provide: JUCE's
// wrapper writes a short label of eight characters ("Aux 10 L") with its terminating zero one byte past
// fst's end. Give it the room a host gives.
struct PinPropertiesWithReserve
{
    // The dispatcher receives the address of the whole record, so the plug-in may write past the
    // end of properties into reserved.
    VstPinProperties properties;
    char reserved[48];
};

// VST2 has no buses, only pins; the wrapper labels each pin "<bus name> <channel abbreviation>" (or
// just the bus name for a mono bus). Consecutive pins of one bus name form a bus.
std::vector<BusReport> busesFromPinLabels(const std::vector<PinReport>& pins)
{
    // Each label is cut at its last space, and a label with no space is used whole. "Main L",
    // "Main R", "Sidechain" gives Main with 2 channels and Sidechain with 1. The same name
    // appearing non-consecutively starts a new bus. Consecutive empty labels from failed pin
    // queries merge into one bus with an empty name.
    std::vector<BusReport> buses;
    for (const auto& pin : pins)
    {
        const auto& label = pin.label;
        const auto lastSpace = label.rfind(' ');
        const std::string busName = lastSpace == std::string::npos ? label : label.substr(0, lastSpace);
        if (!buses.empty() && buses.back().name == busName)
            ++buses.back().channels;
        else
            buses.push_back({busName, 1});
    }
    return buses;
}

// Names come out in this fixed order, separated by single spaces. Active plus stereo gives "active
// stereo", and no flags gives an empty string.
std::string pinFlagNames(int flags)
{
    std::string names;
    for (const auto& [flag, name] :
         {std::pair{kVstPinIsActive, "active"}, std::pair{kVstPinIsStereo, "stereo"},
          std::pair{kVstPinUseSpeaker, "speaker"}})
        if ((flags & flag) != 0)
            names += (names.empty() ? "" : " ") + std::string(name);
    return names;
}

// A zero reply yields a default PinReport with an empty label and flags. The label's last byte is
// forced to zero so the string cannot run past the array.
PinReport outputPin(AEffect* effect, int index)
{
    PinPropertiesWithReserve pin{};
    auto& properties = pin.properties;
    if (effect->dispatcher(effect, effGetOutputProperties, index, 0, &pin, 0.0f) == 0)
        return {};
    properties.label[sizeof(properties.label) - 1] = '\0';
    return {properties.label, pinFlagNames(properties.flags)};
}

// Only a positive reply counts as yes; zero and negative replies both count as no.
bool canDo(AEffect* effect, const char* what)
{
    return effect->dispatcher(effect, effCanDo, 0, 0, const_cast<char*>(what), 0.0f) > 0;
}

// Wraps one AEffect returned by the entry point after effOpen. Every call goes through the
// effect's dispatcher or its function pointers.
class Vst2Plugin final : public HostedPlugin
{
public:
    explicit Vst2Plugin(AEffect* pluginEffect) : effect(pluginEffect) {}

    // Teardown runs in order: close the editor window, suspend if resumed, then effClose. The
    // effect is not touched after effClose.
    ~Vst2Plugin() override
    {
        closeEditor();
        release();
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }

    // Collects everything from the plug-in in one pass. Strings come from dispatchString, and the
    // version and category come from raw dispatcher replies.
    PluginReport describe() override
    {
        PluginReport report;
        report.format = "VST2";
        report.name = dispatchString(effect, effGetEffectName);
        report.vendor = dispatchString(effect, effGetVendorString);
        report.version = versionText(effect->dispatcher(effect, effGetVendorVersion, 0, 0, nullptr, 0.0f));
        report.uniqueId = fourCharacterCode(effect->uniqueID);
        const auto category = effect->dispatcher(effect, effGetPlugCategory, 0, 0, nullptr, 0.0f);
        // Only the synth category gets a name; any other category is reported as its raw number in
        // text.
        report.category = category == kPlugCategSynth ? "synth" : std::to_string(category);
        // Both the synth flag and the synth category are required, so a plug-in that sets only one
        // is not reported as a synth.
        report.isSynth = (effect->flags & effFlagsIsSynth) != 0 && category == kPlugCategSynth;
        report.programChunks = (effect->flags & effFlagsProgramChunks) != 0 ? "yes" : "no";
        report.acceptsMidi = canDo(effect, "receiveVstMidiEvent");
        report.producesMidi = canDo(effect, "sendVstMidiEvent");
        report.hasEditor = (effect->flags & effFlagsHasEditor) != 0;
        report.tailSamples = std::to_string(effect->dispatcher(effect, effGetTailSize, 0, 0, nullptr, 0.0f));
        report.numInputChannels = effect->numInputs;
        report.numOutputChannels = effect->numOutputs;
        // There is one properties query per output channel, and buses are then inferred from the
        // pin labels.
        for (int index = 0; index < effect->numOutputs; ++index)
            report.outputPins.push_back(outputPin(effect, index));
        report.outputBuses = busesFromPinLabels(report.outputPins);
        for (int i = 0; i < effect->numPrograms; ++i)
            report.programs.push_back(dispatchString(effect, effGetProgramNameIndexed, i));
        for (int i = 0; i < effect->numParams; ++i)
            report.parameters.push_back(dispatchString(effect, effGetParamName, i));
        return report;
    }

    int numOutputChannels() const override { return effect->numOutputs; }

    // A VST2 host has no general way to ask; the wrapper refuses every arrangement once a plug-in has
    // auxiliary buses.
    std::optional<bool> acceptsMainOutputChannels(int) override { return std::nullopt; }

    // hostState is updated first, so any callback the plug-in makes during these dispatches sees
    // the new values. Sample rate travels in the float argument and block size in the value
    // argument. effMainsChanged with 1 resumes the plug-in, and resumed lets release suspend it
    // exactly once.
    void prepare(double sampleRate, int blockSize, bool offline) override
    {
        hostState = {sampleRate, blockSize, offline};
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
        effect->dispatcher(effect, effSetBlockSize, 0, blockSize, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        resumed = true;
    }

    // MIDI goes in through effProcessEvents before audio is rendered; a block with no events skips
    // that dispatch. midiEvents and eventList are members reused across blocks. eventList holds a
    // VstEvents header whose pointer array points into midiEvents.
    void process(float* const* outputs, int numFrames, const std::vector<ScheduledMidi>& events) override
    {
        if (!events.empty())
        {
            midiEvents.assign(events.size(), VstMidiEvent{});
            // The list is sized as the header up to its events array plus one pointer per event,
            // since the array is open-ended. Three events need offsetof(VstEvents, events) + 3 *
            // sizeof(VstEvent*) bytes.
            eventList.assign(offsetof(VstEvents, events) + events.size() * sizeof(VstEvent*), std::byte{});
            auto* list = reinterpret_cast<VstEvents*>(eventList.data());
            list->numEvents = static_cast<int>(events.size());
            for (std::size_t i = 0; i < events.size(); ++i)
            {
                auto& midiEvent = midiEvents[i];
                midiEvent.type = kVstMidiType;
                midiEvent.byteSize = sizeof(VstMidiEvent);
                // The event's sample position within the block becomes the frame offset, truncated
                // to int.
                midiEvent.deltaFrames = static_cast<int>(events[i].samplePosition);
                std::memcpy(midiEvent.midiData, events[i].bytes, static_cast<std::size_t>(events[i].size));
                list->events[i] = reinterpret_cast<VstEvent*>(&midiEvent);
            }
            effect->dispatcher(effect, effProcessEvents, 0, 0, list, 0.0f);
        }

        // The plug-in is given a one-entry input array holding null, and the host's output array
        // pointers are written in place.
        float* noInputs[1] = {nullptr};
        effect->processReplacing(effect, noInputs, const_cast<float**>(outputs), numFrames);
    }

    // Suspends only after prepare, and clears the flag, so repeated calls and the destructor's
    // call send at most one effMainsChanged 0 per prepare.
    void release() override
    {
        if (resumed)
            effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        resumed = false;
    }

    // Each id is the index as text and each value is the current value from getParameter; groups
    // are left empty. The std::max keeps a negative numParams from becoming a huge reserve size.
    std::vector<ParameterDetail> describeParameters() override
    {
        std::vector<ParameterDetail> details;
        details.reserve(static_cast<std::size_t>(std::max(effect->numParams, 0)));
        for (int i = 0; i < effect->numParams; ++i)
            details.push_back({std::to_string(i),
                               dispatchString(effect, effGetParamLabel, i),
                               effect->getParameter(effect, i),
                               {}});
        return details;
    }

    // An index outside 0 to numParams - 1 is ignored.
    void setParameter(int index, float normalisedValue) override
    {
        if (index >= 0 && index < effect->numParams)
            effect->setParameter(effect, index, normalisedValue);
    }

    // The plug-in points data at its own buffer and returns the size, and the bytes are copied
    // into the result. A null pointer or a non-positive size gives an empty state.
    std::vector<unsigned char> saveState() override
    {
        void* data = nullptr;
        const auto size = effect->dispatcher(effect, effGetChunk, 0, 0, &data, 0.0f);
        if (data == nullptr || size <= 0)
            return {};
        const auto* bytes = static_cast<const unsigned char*>(data);
        return std::vector<unsigned char>(bytes, bytes + size);
    }

    void restoreState(const std::vector<unsigned char>& chunk) override
    {
        // The chunk size goes in the value argument and its address in the pointer argument.
        effect->dispatcher(effect, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()),
                           const_cast<unsigned char*>(chunk.data()), 0.0f);
    }

    // Counts come from the process-wide hostCalls, which are reset only when an instance is
    // created.
    std::optional<HostCallCounts> awaitDisplayAndIoUpdates(double timeoutSeconds) override
    {
        return hostCalls.awaitDisplayAndIoUpdates(timeoutSeconds);
    }

    // Any open editor is closed first. The host window is created at the plug-in's reported size,
    // and its id is passed as the parent for effEditOpen. On a zero reply, closeEditor tears the
    // window down again; it also sends effEditClose.
    bool openEditor(HostScreen& hostScreen, std::string& error) override
    {
        closeEditor();
        if ((effect->flags & effFlagsHasEditor) == 0)
        {
            error = "the VST2 plug-in has no editor";
            return false;
        }
        screen = &hostScreen;
        const auto [width, height] = editorSize();
        window = screen->createWindow(width, height);
        screen->keepContentsOffScreen(window);
        windowSize = {width, height};
        if (effect->dispatcher(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(window), 0.0f) == 0)
        {
            closeEditor();
            error = "the VST2 plug-in did not open its editor";
            return false;
        }
        return true;
    }

    // Each tick gives the plug-in effEditIdle and then asks for its size again. The host window is
    // resized only when that size differs from the last one applied.
    void idleEditor() override
    {
        if (window == 0)
            return;
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        const auto size = editorSize();
        if (size != windowSize)
        {
            screen->resizeWindow(window, size.first, size.second);
            windowSize = size;
        }
    }

    HostScreen::WindowId editorWindow() const override { return window; }

    // effEditClose is sent while the host window still exists, and only then is the window
    // destroyed. window returns to 0, which every editor method treats as no editor open.
    void closeEditor() override
    {
        if (window == 0)
            return;
        effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
        screen->destroyWindow(window);
        window = 0;
    }

private:
    // The editor's size as the plug-in reports it; a small square when it reports none.
    std::pair<int, int> editorSize()
    {
        // The plug-in sets rect to its own ERect. A reply of left 0, top 0, right 400, bottom 300
        // gives {400, 300}. A null or degenerate rectangle gives {10, 10}.
        ERect* rect = nullptr;
        effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f);
        if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top)
            return {10, 10};
        return {rect->right - rect->left, rect->bottom - rect->top};
    }

    // Closed with effClose in the destructor.
    AEffect* effect;
    bool resumed = false;
    // Scratch storage for process; eventList's pointers refer into this vector.
    std::vector<VstMidiEvent> midiEvents;
    std::vector<std::byte> eventList;
    // Set by openEditor and used only while window is nonzero.
    HostScreen* screen = nullptr;
    HostScreen::WindowId window = 0;
    // The size last given to the host window, compared against in idleEditor.
    std::pair<int, int> windowSize;
};

// Holds the library handle, which is never closed, and its entry point. Each createInstance calls
// the entry point again for a fresh AEffect.
class Vst2Library final : public PluginLibrary
{
public:
    Vst2Library(void* libraryHandle, PluginEntry pluginEntry) : handle(libraryHandle), entry(pluginEntry) {}

    // The library stays loaded until the process ends: unloading a JUCE plug-in while its message
    // thread may still be winding down is not worth the risk in a short-lived host.
    ~Vst2Library() override = default;

    // The rate and block size are stored before the entry point runs, so the plug-in's queries
    // during construction see them. The magic check rejects a returned structure that is not an
    // AEffect. effOpen is sent before the wrapper takes the effect.
    std::unique_ptr<HostedPlugin> createInstance(double sampleRate, int blockSize,
                                                 std::string& error) override
    {
        hostState.sampleRate = sampleRate;
        hostState.blockSize = blockSize;
        hostCalls.reset();
        AEffect* effect = entry(hostCallback);
        if (effect == nullptr || effect->magic != kEffectMagic)
        {
            error = "the VST2 entry point returned no plug-in";
            return nullptr;
        }
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        return std::make_unique<Vst2Plugin>(effect);
    }

private:
    void* handle;
    PluginEntry entry;
};
} // namespace

// On failure, openSharedLibrary has already filled error. The entry point is looked up as
// "VSTPluginMain" first, then "main".
std::unique_ptr<PluginLibrary> loadVst2Library(const std::string& libraryPath, std::string& error)
{
    void* handle = openSharedLibrary(libraryPath, error);
    if (handle == nullptr)
        return nullptr;
    auto entry = reinterpret_cast<PluginEntry>(findExportedFunction(handle, "VSTPluginMain"));
    if (entry == nullptr)
        entry = reinterpret_cast<PluginEntry>(findExportedFunction(handle, "main"));
    if (entry == nullptr)
    {
        error = "no VST2 entry point in " + libraryPath;
        return nullptr;
    }
    return std::make_unique<Vst2Library>(handle, entry);
}
