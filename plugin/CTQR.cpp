#include "plugin/CTQR.h"

#include "platform/Files.h"
#include "platform/ModulePath.h"
#include "plugin/InstrumentFolderRules.h"
#include "plugin/JobThreadShutdown.h"
#include "plugin/MeterPeaks.h"
#include "plugin/ParameterTree.h"
#include "plugin/SettingsFile.h"
#include "shell/CTQRGUI.h"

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
    dialogs = makeFrameworkLibraryDialogs();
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
    lastLoadSucceeded = true;
    stateApplier = [this](const juce::MemoryBlock& binaryPart) { applyRestoredState(binaryPart); };
    // The parameters exist before the first load starts: its job walks the group parameters.
    addHostParameters(*this);
    setInstrumentFolder(instrumentFolders);
}

CTQR::~CTQR()
{
    // From here on a running job gives up every wait for the message thread, and calls posted earlier
    // do nothing when they run.
    shuttingDown.store(true, std::memory_order_release);
    aliveToken->revoke();
    // Queued jobs are dropped; a running one is asked to stop and waited for until it has ended by
    // itself, and so is the worker thread, so that the pool's destructor has no thread left to kill.
    stopPoolThreads(jobPool);
    // Closes an open chooser; its answer would go nowhere.
    dialogs.reset();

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

void CTQR::releaseResources() {}

juce::AudioProcessorEditor* CTQR::createEditor()
{
    return new CTQRGUI(*this);
}

bool CTQR::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void CTQR::clearMeterPeaks()
{
    ::clearMeterPeaks(meterPeaks);
}

void CTQR::requestEditorRefresh()
{
    if (!isLoading())
        editorNotifier.requestRefresh();
}
