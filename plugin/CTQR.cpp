#include "plugin/CTQR.h"

#include "editor/CPlaceholderEditor.h"
#include "platform/Files.h"
#include "platform/ModulePath.h"
#include "plugin/InstrumentFolderRules.h"
#include "plugin/ParameterTree.h"
#include "plugin/ProcessorState.h"
#include "plugin/ProcessorStateRestore.h"
#include "plugin/SettingsFile.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
constexpr const char* productName = "QUILTON Zezuduv v1";
constexpr const char* productVendor = "Farrowdene";

// The look-and-feel of the most recently constructed live instance is the process-wide default. When
// that instance goes, the default passes to the newest remaining one (or back to JUCE's own), so that
// no component is left drawing with a destroyed look-and-feel.
std::mutex liveInstancesMutex;
std::vector<CTQR*> liveInstances;
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    platform::raiseOpenFileLimit(2048);
    return new CTQR();
}

juce::AudioProcessor::BusesProperties CTQR::outputBuses()
{
    BusesProperties buses;
    buses.addBus(false, "Main", juce::AudioChannelSet::stereo(), true);
    for (int aux = 1; aux < numOutputBuses; ++aux)
        buses.addBus(false, "Aux " + juce::String(aux), juce::AudioChannelSet::stereo(), true);
    return buses;
}

CTQR::CTQR() : juce::AudioProcessor(outputBuses())
{
    settings = openSettingsFile();
    clearMeterPeaks();
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();

    instrumentFolders = defaultInstrumentFolderForModule(
        platform::modulePathContaining(reinterpret_cast<const void*>(&createPluginFilter)));

    pluginName = productName;
    vendorName = productVendor;

    const auto stored = usableStoredInstrumentFolder(
        settings->getValue(instrumentFoldersKey(vendorName, pluginName), juce::String()));
    if (stored.isNotEmpty())
        instrumentFolders = stored;

    installLookAndFeel();
    instrument.setDelegate(this);
    isLoading = false;
    lastLoadSucceeded = true;
    setInstrumentFolder(instrumentFolders);
    captureFinishedState();
    addHostParameters(*this);
}

CTQR::~CTQR()
{
    shuttingDown.store(true, std::memory_order_release);
    aliveToken.reset();
    // Queued jobs are dropped; a running one is asked to stop and waited for until it has ended by
    // itself (a negative time-out never gives up, so the worker is never killed).
    jobPool.removeAllJobs(true, -1);

    if (settings != nullptr)
        settings->saveIfNeeded();
    settings.reset();

    uninstallLookAndFeel();
}

void CTQR::installLookAndFeel()
{
    {
        const std::lock_guard<std::mutex> lock(liveInstancesMutex);
        liveInstances.push_back(this);
    }
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
}

void CTQR::uninstallLookAndFeel()
{
    CTQR* successor = nullptr;
    {
        const std::lock_guard<std::mutex> lock(liveInstancesMutex);
        liveInstances.erase(std::remove(liveInstances.begin(), liveInstances.end(), this),
                            liveInstances.end());
        if (!liveInstances.empty())
            successor = liveInstances.back();
    }
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel(successor != nullptr ? &successor->lookAndFeel : nullptr);
}

const juce::String CTQR::getName() const
{
    return pluginName;
}

double CTQR::getTailLengthSeconds() const
{
    return 0.0;
}

bool CTQR::acceptsMidi() const
{
    return true;
}

bool CTQR::producesMidi() const
{
    return false;
}

bool CTQR::hasEditor() const
{
    return true;
}

void CTQR::prepareToPlay(double, int) {}

void CTQR::releaseResources() {}

void CTQR::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midiMessages.clear();
}

void CTQR::reset() {}

juce::AudioProcessorEditor* CTQR::createEditor()
{
    return new CPlaceholderEditor(*this);
}

bool CTQR::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

// Until the instrument library exists the processor offers one unnamed program: hosts expect at least
// one.
int CTQR::getNumPrograms()
{
    return 1;
}

int CTQR::getCurrentProgram()
{
    return 0;
}

void CTQR::setCurrentProgram(int) {}

const juce::String CTQR::getProgramName(int)
{
    return {};
}

void CTQR::changeProgramName(int, const juce::String&) {}

void CTQR::getStateInformation(juce::MemoryBlock& destData)
{
    if (stateCache.appendPendingRestore(destData))
        return;
    if (loadInProgress())
    {
        stateCache.appendFinished(destData);
        return;
    }
    juce::MemoryBlock chunk;
    processor_state::appendChunk(chunk, currentInstrumentPath, instrument);
    stateCache.storeFinished(chunk);
    destData.append(chunk.getData(), chunk.getSize());
}

void CTQR::setStateInformation(const void* data, int sizeInBytes)
{
    const auto size = sizeInBytes > 0 ? static_cast<std::size_t>(sizeInBytes) : std::size_t{0};
    auto chunk = processor_state::readChunk(data, size);
    if (chunk.verdict == processor_state::Verdict::ignored)
        return;
    if (chunk.verdict == processor_state::Verdict::rejected)
    {
        reportRejectedState(chunk.path);
        return;
    }

    const auto ticket = stateCache.beginRestore(data, size);
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
    {
        requestStateRestore(chunk.path, std::move(chunk.binary), ticket);
        return;
    }
    juce::MessageManager::callAsync(
        [alive = std::weak_ptr<CTQR*>(aliveToken), path = chunk.path, binary = std::move(chunk.binary),
         ticket]() mutable
        {
            if (const auto processor = alive.lock())
                (*processor)->requestStateRestore(path, std::move(binary), ticket);
        });
}

void CTQR::requestStateRestore(const juce::String& path, juce::MemoryBlock binaryPart, std::uint64_t ticket)
{
    // No load path exists yet: a restore can only be applied over the instrument already held.
    if (path == currentInstrumentPath && !loadInProgress())
        applyState(binaryPart, ticket);
    else
        stateCache.endRestore(ticket);
}

void CTQR::reportRejectedState(const juce::String&)
{
    // A malformed chunk ends like a failed load: nothing is applied. The failure alert of the loading
    // path takes it over once that path exists.
}

void CTQR::applyState(const juce::MemoryBlock& binaryPart, std::uint64_t restoreTicket)
{
    processor_state::applyBinaryPart(instrument, binaryPart.getData(), binaryPart.getSize());
    stateCache.endRestore(restoreTicket);
}

void CTQR::captureFinishedState()
{
    juce::MemoryBlock chunk;
    processor_state::appendChunk(chunk, currentInstrumentPath, instrument);
    stateCache.storeFinished(chunk);
}

void CTQR::setInstrumentFolder(const juce::String& folderList)
{
    currentInstrumentIndex = -1;
    instrumentFolders = folderList;
}

void CTQR::clearMeterPeaks()
{
    meterPeaks.fill(0.0f);
}

bool CTQR::loadProgress(float, const std::string&, const std::string&)
{
    return true;
}

void CTQR::activeGroupsChanged() {}

void CTQR::locateMissingSample(const std::string&, char*) {}

void CTQR::parametersChanged() {}
