#pragma once

#include "editor/CLookAndFeel.h"
#include "engine/MInstrument.h"
#include "engine/ZRKDelegate.h"
#include "plugin/AliveToken.h"
#include "plugin/EditorMidiMirror.h"
#include "plugin/EditorNotifier.h"
#include "plugin/EngineStructureGuard.h"
#include "plugin/HostLoadReports.h"
#include "plugin/InstrumentLibrary.h"
#include "plugin/LibraryDialogs.h"
#include "plugin/LoadTestHooks.h"
#include "plugin/PendingRestoreChunk.h"
#include "plugin/ProgramChangeMailbox.h"
#include "plugin/SharedString.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class LoadInstrumentJob;
class MessageThreadRequest;

// The plug-in's audio processor: owns the engine, the instrument library, the settings file, the
// look-and-feel, the job thread and the output meter peaks.
//
// Instances come from JUCE's createPluginFilter (defined with the processor, called by the VST3 and
// VST2 wrappers on the host's message thread), which first raises the open-file limit to 2048.
class CTQR : public juce::AudioProcessor, public ZRKDelegate
{
public:
    static constexpr int numOutputBuses = 16;
    static constexpr int numMeterSlots = 34;

    // Message thread (the thread that creates the plug-in).
    CTQR();
    // Message thread. Stops the job thread first: waits, without a time limit, for a running job to end
    // by itself and for the thread to exit.
    ~CTQR() override;

    // Any thread.
    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool hasEditor() const override;

    // Host's configuration thread, processing suspended. Takes the rate into the engine (effects, LFO,
    // zones); during a load the rate is kept and taken in when the load ends. The block size is not
    // used: the engine renders blocks of any length. The first call ends the host's set-up: a load
    // report held back until then goes to the host now, on this thread.
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    // Audio thread, inside the callback lock. Carries out a reset that had to wait, then queues the
    // block's MIDI events of up to three bytes at their positions (longer ones are skipped), passes the
    // host tempo on, renders every channel of the buffer and, in realtime processing only, raises
    // meterPeaks and hands notes, controllers and pitch bend to a shown editor through the editor MIDI
    // mirror. The MIDI buffer is left empty. Allocates nothing; locks only the engine's event queue
    // (and tries the engine structure for a waiting reset).
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    // Host's configuration or audio thread. Every active voice enters its release: at once, or, while
    // another thread holds the engine structure, at the start of the next processed block. Never waits,
    // allocates nothing.
    void reset() override;

    // Message thread.
    juce::AudioProcessorEditor* createEditor() override;
    // Message thread. True exactly when the main output is stereo; auxiliary buses may carry anything.
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Any thread but the audio thread (hosts ask on threads of their own). Programs are the entries of
    // the instrument list.
    int getNumPrograms() override;
    // The entry that holds the current instrument (exact path), 0 when none does.
    int getCurrentProgram() override;
    const juce::String getProgramName(int index) override;
    // Any thread; a call off the message thread is carried over to it through an asynchronous updater
    // (the newest of several wins; no list lookup off the message thread). Loads the entry (nothing happens
    // for an index out of range).
    void setCurrentProgram(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    // Any thread but the audio thread; never waits for a load. While a restore is pending the answer is
    // its chunk as received; while a load is queued or running, the instrument being loaded with no
    // settings of its own (a restore then loads it with the settings of its file, which the load is
    // about to give it); otherwise the settings in force.
    void getStateInformation(juce::MemoryBlock& destData) override;
    // Any thread but the audio thread. Validates the chunk's path at once; the load or apply request is
    // made on the message thread. A chunk without a usable path is handled as a failed load and changes
    // nothing; a damaged binary part still loads the instrument and applies what it can vouch for.
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Message thread (or the constructing thread). Takes a new instrument folder list, rebuilds the
    // instrument list from it and loads its first entry. The list is stored in the settings file (and
    // saved at once) only when instruments were found.
    void setInstrumentFolder(const juce::String& folderList);

    // Any thread but the audio thread; a call off the message thread is carried over to it. Asks for
    // an instrument by list index (path empty) or by full path, with the binary part of a saved state
    // (empty when none); fromState is true only for the host's state restore. Returns at once: the
    // load runs on the job thread. A request for the path already pending starts no load; with a
    // state from the host it only queues the application of that state.
    void loadInstrument(int index, const juce::String& path, const juce::MemoryBlock& state = {},
                        bool fromState = false);

    // Any thread. True while a load is queued or running (until its engine work has ended).
    bool isLoading() const { return queuedOrRunningLoads.load(std::memory_order_acquire) > 0; }
    // Any thread. True while a job is queued or running, or a load's end has yet to be finished on the
    // message thread.
    bool hasPendingJobs() const
    {
        return jobPool.getNumJobs() > 0 || postedLoadFinishes.load(std::memory_order_acquire) > 0;
    }
    // Any thread. True while the job thread reads an instrument into the engine for a load that a newer
    // request superseded: nobody waits for that load any more, and it stops at its next progress step.
    bool isRunningLoadSuperseded() const;
    // Any thread but the audio thread. The list index of the current instrument, -1 when it is not in
    // the list.
    int getCurrentInstrumentIndex() const;

    // Any thread. Tries to take the engine-structure guard, which a load holds while it rebuilds
    // groups, zones and voices: host calls that walk those structures (prepare, reset, state reads,
    // editor handlers) defer their work when it is not owned.
    EngineStructureGuard::Hold tryHoldEngineStructure() { return engineStructure.tryHold(); }

    // Job thread: lays the binary part of a saved state over the loaded instrument through
    // `stateApplier`. An empty state changes nothing.
    void applyState(const juce::MemoryBlock& state);
    // Set once at construction by the state code: applies a saved state's binary part. Job thread, with
    // the engine-structure guard held, processing running.
    std::function<void(const juce::MemoryBlock&)> stateApplier;

    // Message thread: the end of a load job, posted by the job (which does not wait for it): tells the
    // editor and the host (once the host has set the instance up, and only when no newer request
    // waits), or shows the failure. `requestNumber` is the load's request (notALoadRequest for a state
    // chunk refused before any load): only the end of the newest request hides the loading view.
    void loadFinished(const juce::String& path, bool succeeded, std::uint64_t requestNumber);
    static constexpr std::uint64_t notALoadRequest = 0;

    // Message thread: answers one missing-sample request of a running load: the searches and, failing
    // them, the folder chooser. Always finishes the request.
    void handleSampleRequest(const std::shared_ptr<MessageThreadRequest>& request,
                             const juce::String& recordedPath);

    // Message thread. Replaces the chooser and the alert (tests).
    void setLibraryDialogs(std::shared_ptr<LibraryDialogs> replacement) { dialogs = std::move(replacement); }
    // Message thread. Brings the loads' chooser and alerts that are up to the front without taking the
    // input focus (an editor has just come on screen).
    void bringLoadPromptsToFront()
    {
        if (dialogs != nullptr)
            dialogs->bringToFront();
    }
    // Tests only: called on the job thread, processing suspended, right before the engine reads the file.
    std::function<void(const juce::String& path)> beforeEngineLoadForTesting;
    // Tests only: called on the job thread once a missing-sample question has been posted to the message
    // thread, before the load waits for the answer.
    std::function<void()> afterMissingSampleAskedForTesting;

    // Job thread: the bodies of LoadInstrumentJob and ApplyStateJob.
    void runLoadJob(LoadInstrumentJob& job);
    void runApplyStateJob(const juce::MemoryBlock& state);

    // Any thread (the audio thread raises the slots, the editor reads and clears them). Slot c holds
    // the highest magnitude of output channel c (0..31) since the last clear, slot 32 that of any even
    // channel, slot 33 that of any odd channel.
    void clearMeterPeaks();

    // Any thread, the audio thread included: asks an open editor to reload its controls (merged,
    // skipped while loading). Used by the host parameters. Wait-free; nothing happens without an editor.
    void requestEditorRefresh();
    // The editor attaches to it and its timer takes the refresh and progress notices from it.
    EditorNotifier& getEditorNotifier() { return editorNotifier; }
    // The host notes, controllers and pitch bend an open editor shows: the audio thread pushes, the
    // editor enables and drains it.
    EditorMidiMirror& getEditorMidiMirror() { return editorMidiMirror; }

    // Engine callbacks.
    // Job thread. Hands the progress to an open editor. Stops the load once destruction has begun or a
    // newer load has been requested.
    bool loadProgress(float progress, const std::string& groupName, const std::string& sampleName) override;
    // Any thread: an editor refresh (skipped while loading).
    void activeGroupsChanged() override;
    // Job thread. Waits for the message thread's answer, giving up once destruction has begun or a newer
    // load has been requested.
    void locateMissingSample(const std::string& recordedPath, char* answer) override;
    // Any thread: an editor refresh (skipped while loading).
    void parametersChanged() override;

    // Any thread. True once destruction has begun: a job must then make no blocking call onto the
    // message thread.
    bool isShuttingDown() const { return shuttingDown.load(std::memory_order_acquire); }

    // Members, in declaration order. The editor and the jobs reach them directly. All are constructed in
    // this order except `settings`, which the constructor creates after `jobPool` exists.
    MInstrument instrument;
    // Keeps loads, host calls and editor handlers out of each other's way in the engine's structures.
    EngineStructureGuard engineStructure;
    juce::String vendorName;
    juce::String pluginName;
    // The instrument list (files and their names).
    InstrumentLibrary library;
    // The instrument the engine holds after the last successful load.
    SharedString currentInstrumentPath;
    // The path most recently sent to a load (kept after a failed load).
    SharedString pendingInstrumentPath;
    // The result of the last load that was not stopped for a newer request, set by its job; false
    // also after a state chunk refused for its path.
    std::atomic<bool> lastLoadSucceeded{true};
    // Message thread only.
    std::unique_ptr<juce::PropertiesFile> settings;
    CLookAndFeel lookAndFeel;
    juce::String instrumentFolders;
    std::array<float, numMeterSlots> meterPeaks{};

private:
    friend class LoadInstrumentJob;
    friend class ApplyStateJob;

    static BusesProperties outputBuses();
    // State (CTQRState.cpp).
    void applyRestoredState(const juce::MemoryBlock& binaryPart);
    void requestStateRestore(std::uint64_t ticket, const juce::String& path,
                             const juce::MemoryBlock& binaryPart);
    // Message thread: the body of loadInstrument. A restore's ticket goes with the job that carries its
    // state; false when no job took it.
    bool queueLoad(int index, const juce::String& requestedPath, const juce::MemoryBlock& state,
                   bool fromState, std::uint64_t restoreTicket);
    // Job thread: has the message thread run loadFinished, without waiting for it.
    void postLoadFinished(const juce::String& path, bool succeeded, std::uint64_t requestNumber);
    // Any thread. A load request that came after the load now ending is queued, running or on its way.
    bool newerLoadRequestWaits() const;
    // Takes a deferred sample rate into the engine, unless a load holds the engine structure (the load
    // takes it on its way out). Any thread but the audio thread.
    void takeDeferredSampleRate();
    // The same, with the engine structure held.
    void takeDeferredSampleRateHeld();
    // Any thread, the audio thread included: carries out a deferred reset when the engine structure is
    // free at once; otherwise leaves it for the next try. Never waits, allocates nothing.
    void takeDeferredReset();
    void showWaitCursor(bool show);
    juce::String takePickedSampleFolder(const juce::File& picked, const juce::String& fileName);
    void installLookAndFeel();
    void uninstallLookAndFeel();

    std::atomic<bool> shuttingDown{false};
    std::shared_ptr<AliveToken<CTQR>> aliveToken = std::make_shared<AliveToken<CTQR>>(*this);
    // Load jobs queued or running whose engine work has not ended (isLoading).
    std::atomic<int> queuedOrRunningLoads{0};
    // Load requests are numbered from 1 in the order made; a load has the number of its own while the
    // engine reads its file (notALoadRequest otherwise).
    std::atomic<std::uint64_t> newestLoadRequest{0};
    std::atomic<std::uint64_t> runningLoadRequest{0};
    // Job thread: the running load was stopped at a progress step (superseded, or destruction began).
    std::atomic<bool> runningLoadStopped{false};
    // Calls of loadFinished posted to the message thread that have not run yet (hasPendingJobs).
    std::atomic<int> postedLoadFinishes{0};
    // A sample rate that arrived during a load, taken in when it ends; 0 when none.
    std::atomic<double> deferredSampleRate{0.0};
    // A reset that met another holder of the engine structure, carried out by the next block.
    std::atomic<bool> deferredReset{false};
    std::shared_ptr<LibraryDialogs> dialogs;
    EditorNotifier editorNotifier;
    EditorMidiMirror editorMidiMirror;
    ProgramChangeMailbox programChanges{[this](int index) { loadInstrument(index, {}); }};
    PendingRestoreChunk pendingRestore;
    HostLoadReports hostReports{*this};
    LoadTestHooks testHooks;
    // Last, so that it is the first member destroyed; the destructor stops it before anything else.
    juce::ThreadPool jobPool{1};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CTQR)
};
