#pragma once

#include "editor/CLookAndFeel.h"
#include "engine/MInstrument.h"
#include "engine/ZRKDelegate.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <memory>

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
    // Message thread. Stops the job thread first and waits for a running job to end by itself.
    ~CTQR() override;

    // Any thread.
    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool hasEditor() const override;

    // Host's configuration thread, processing suspended. Takes the rate into the engine (effects, LFO,
    // zones); the block size is not used: the engine renders blocks of any length.
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    // Audio thread, inside the callback lock. Queues the block's MIDI events of up to three bytes at
    // their positions (longer ones are skipped), passes the host tempo on, renders every channel of the
    // buffer and, in realtime processing only, raises meterPeaks. The MIDI buffer is left empty.
    // Allocates nothing; locks only the engine's event queue.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    // Host's configuration or audio thread. Every active voice enters its release.
    void reset() override;

    // Message thread.
    juce::AudioProcessorEditor* createEditor() override;
    // Message thread. True exactly when the main output is stereo; auxiliary buses may carry anything.
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Message thread.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    // Message thread.
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Message thread. Takes a new instrument folder list.
    void setInstrumentFolder(const juce::String& folderList);

    // Any thread (the audio thread raises the slots, the editor reads and clears them). Slot c holds
    // the highest magnitude of output channel c (0..31) since the last clear, slot 32 that of any even
    // channel, slot 33 that of any odd channel.
    void clearMeterPeaks();

    // Engine callbacks.
    // Job thread.
    bool loadProgress(float progress, const std::string& groupName, const std::string& sampleName) override;
    // Any thread.
    void activeGroupsChanged() override;
    // Job thread.
    void locateMissingSample(const std::string& recordedPath, char* answer) override;
    // Any thread.
    void parametersChanged() override;

    // Any thread. True once destruction has begun: a job must then make no blocking call onto the
    // message thread.
    bool isShuttingDown() const { return shuttingDown.load(std::memory_order_acquire); }

    // Members, in declaration order. The editor and the jobs reach them directly. All are constructed in
    // this order except `settings`, which the constructor creates after `jobPool` exists.
    MInstrument instrument;
    juce::String vendorName;
    juce::String pluginName;
    juce::Array<juce::File> instrumentFiles;
    juce::HashMap<juce::String, juce::String> instrumentNames;
    juce::String currentInstrumentPath;
    int currentInstrumentIndex = -1;
    juce::String pendingInstrumentPath;
    bool isLoading = false;
    bool lastLoadSucceeded = true;
    juce::String requestedSamplePath;
    // Message thread only.
    std::unique_ptr<juce::PropertiesFile> settings;
    CLookAndFeel lookAndFeel;
    juce::String instrumentFolders;
    std::array<float, numMeterSlots> meterPeaks{};

private:
    static BusesProperties outputBuses();
    void installLookAndFeel();
    void uninstallLookAndFeel();

    std::atomic<bool> shuttingDown{false};
    // Last, so that it is the first member destroyed; the destructor stops it before anything else.
    juce::ThreadPool jobPool{1};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CTQR)
};
