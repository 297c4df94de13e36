// The processor's instrument library, its load requests and jobs, and its side of the engine's
// delegate.
#include "plugin/CTQR.h"

#include "plugin/EditorBridge.h"
#include "plugin/LoadInstrumentJob.h"
#include "plugin/SettingsFile.h"

#include <string>

namespace
{
constexpr int runningJobWaitMilliseconds = 1000;
constexpr int loadingViewDelayMilliseconds = 1000;

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

void CTQR::setInstrumentFolder(const juce::String& folderList)
{
    // The new list replaces the old one whole: a host reading meanwhile sees one or the other.
    instrumentFolders = folderList;
    library.replace(InstrumentLibrary::scanFolders(folderList));
    if (library.size() == 0)
        return;

    loadInstrument(0, {});
    settings->setValue(instrumentFoldersKey(vendorName, pluginName), folderList);
    settings->save();
}

int CTQR::getNumPrograms()
{
    return library.size();
}

int CTQR::getCurrentProgram()
{
    testHooks.currentProgramAsked();
    return juce::jmax(0, getCurrentInstrumentIndex());
}

int CTQR::getCurrentInstrumentIndex() const
{
    return library.indexOfExactPath(currentInstrumentPath.get());
}

void CTQR::setCurrentProgram(int index)
{
    if (onMessageThread())
        loadInstrument(index, {});
    else if (index >= 0)
        programChanges.post(index);
}

const juce::String CTQR::getProgramName(int index)
{
    return library.nameAt(index);
}

void CTQR::changeProgramName(int, const juce::String&) {}

void CTQR::loadInstrument(int index, const juce::String& requestedPath, const juce::MemoryBlock& state,
                          bool fromState)
{
    if (!onMessageThread())
    {
        juce::MessageManager::callAsync(
            [token = aliveToken, index, requestedPath, state, fromState]
            {
                token->withOwner([&](CTQR& processor)
                                 { processor.loadInstrument(index, requestedPath, state, fromState); });
            });
        return;
    }

    queueLoad(index, requestedPath, state, fromState, PendingRestoreChunk::noRestore);
}

bool CTQR::queueLoad(int index, const juce::String& requestedPath, const juce::MemoryBlock& state,
                     bool fromState, std::uint64_t restoreTicket)
{
    juce::String path = requestedPath;
    const int count = library.size();
    if (path.isEmpty() && index >= 0 && index < count)
        path = library.fileAt(index).getFullPathName();
    else if (count > 0)
    {
        const int found = library.indexForRequest(path);
        if (found >= 0)
            index = found;
    }

    // A relative path would be taken from the host's working directory.
    if (path.isNotEmpty() && juce::File::isAbsolutePath(path) && path != pendingInstrumentPath.get())
    {
        std::string vendor;
        const auto colour = MInstrument::readInstrumentHeader(path.toStdString(), vendor, true);
        pendingInstrumentPath.set(path);
        if (auto* bridge = dynamic_cast<EditorBridge*>(getActiveEditor()))
        {
            bridge->setLoadingColour(juce::Colour(colour));
            bridge->showLoadingView(loadingViewDelayMilliseconds);
        }
        // The new job counts as loading before the queue is cleared, so isLoading never drops to
        // false in between.
        const auto requestNumber = newestLoadRequest.fetch_add(1, std::memory_order_acq_rel) + 1;
        auto job = std::make_unique<LoadInstrumentJob>(*this, path, index, state, restoreTicket, requestNumber);
        testHooks.loadRequested();
        // The running load is no longer wanted: it stops waiting for answers and stops reading at its
        // next progress step (see isRunningLoadSuperseded), so the wait for it below is short.
        if (dialogs != nullptr)
            dialogs->closeSampleFolderChooser();
        jobPool.removeAllJobs(false, runningJobWaitMilliseconds);
        jobPool.addJob(job.release(), true);
        return true;
    }
    if (fromState && state.getSize() > 0)
    {
        jobPool.addJob(new ApplyStateJob(*this, state, restoreTicket), true);
        return true;
    }
    return false;
}

void CTQR::runLoadJob(LoadInstrumentJob& job)
{
    const auto& path = job.getPath();
    runningLoadStopped.store(false, std::memory_order_relaxed);
    runningLoadRequest.store(job.getRequestNumber(), std::memory_order_release);
    showWaitCursor(true);
    suspendProcessing(true);
    bool succeeded = false;
    {
        const auto structure = engineStructure.holdForLoad();
        if (beforeEngineLoadForTesting)
            beforeEngineLoadForTesting(path);
        succeeded = instrument.loadInstrument(path.toStdString());
        runningLoadRequest.store(notALoadRequest, std::memory_order_release);
        takeDeferredSampleRateHeld();
    }
    // A rate the host set while this load was letting go of the structure.
    takeDeferredSampleRate();
    // A load stopped for a newer request is nobody's result: the newer load reports its own.
    const bool stopped = runningLoadStopped.exchange(false, std::memory_order_relaxed);
    if (!stopped)
        lastLoadSucceeded = succeeded;
    suspendProcessing(false);
    showWaitCursor(false);

    if (succeeded)
    {
        currentInstrumentPath.set(path);
        applyState(job.getState());
    }
    testHooks.atLoadEnd(shuttingDown);
    job.endEngineWork();
    if (!stopped)
        postLoadFinished(path, succeeded, job.getRequestNumber());
}

bool CTQR::isRunningLoadSuperseded() const
{
    const auto running = runningLoadRequest.load(std::memory_order_acquire);
    return running != notALoadRequest && newestLoadRequest.load(std::memory_order_acquire) > running;
}

void CTQR::runApplyStateJob(const juce::MemoryBlock& state)
{
    applyState(state);
}

void CTQR::applyState(const juce::MemoryBlock& state)
{
    if (state.getSize() == 0 || !stateApplier)
        return;
    const auto structure = engineStructure.hold();
    stateApplier(state);
}

void CTQR::takeDeferredSampleRate()
{
    // A load takes the rate before it lets go of the structure.
    if (const auto structure = engineStructure.holdUnlessLoadHolds(); structure.owns_lock())
        takeDeferredSampleRateHeld();
}

void CTQR::takeDeferredSampleRateHeld()
{
    const double rate = deferredSampleRate.exchange(0.0);
    if (rate > 0.0)
        instrument.setSampleRate(static_cast<float>(rate));
}

void CTQR::showWaitCursor(bool show)
{
    // The cursor belongs to the message thread, and matters only while our editor is on screen.
    if (!editorNotifier.hasEditor())
        return;
    juce::MessageManager::callAsync(
        [token = aliveToken, show]
        {
            token->withOwner(
                [show](CTQR& processor)
                {
                    if (processor.getActiveEditor() == nullptr)
                        return;
                    if (show)
                        juce::MouseCursor::showWaitCursor();
                    else
                        juce::MouseCursor::hideWaitCursor();
                });
        });
}

void CTQR::postLoadFinished(const juce::String& path, bool succeeded, std::uint64_t requestNumber)
{
    // Once destruction has begun nobody is left to tell.
    if (isShuttingDown())
        return;
    // Handed on without waiting: the message thread may itself be waiting for this job to end.
    postedLoadFinishes.fetch_add(1, std::memory_order_acq_rel);
    const bool posted = juce::MessageManager::callAsync(
        [token = aliveToken, path, succeeded, requestNumber]
        {
            token->withOwner(
                [&](CTQR& processor)
                {
                    processor.loadFinished(path, succeeded, requestNumber);
                    processor.postedLoadFinishes.fetch_sub(1, std::memory_order_acq_rel);
                });
        });
    if (!posted)
        postedLoadFinishes.fetch_sub(1, std::memory_order_acq_rel);
}

void CTQR::loadFinished(const juce::String& path, bool succeeded, std::uint64_t requestNumber)
{
    if (auto* bridge = dynamic_cast<EditorBridge*>(getActiveEditor()))
    {
        // The loading view of a request made after this load belongs to that request.
        if (requestNumber != notALoadRequest &&
            requestNumber == newestLoadRequest.load(std::memory_order_acquire))
            bridge->hideLoadingView();
        if (succeeded)
            bridge->rebuildPlayer();
    }
    hostReports.loadEnded(succeeded, newerLoadRequestWaits());
    if (succeeded)
        return;
    if (dialogs != nullptr)
        dialogs->showLoadFailure(pluginName, "Unable to load this instrument: " + path);
}

bool CTQR::newerLoadRequestWaits() const
{
    return isLoading() || programChanges.hasPending();
}

bool CTQR::loadProgress(float progress, const std::string&, const std::string&)
{
    // Once the processor is going, or a newer load waits behind this one, the load is of no use to
    // anyone: end it early.
    if (isShuttingDown() || isRunningLoadSuperseded())
    {
        runningLoadStopped.store(true, std::memory_order_relaxed);
        return false;
    }
    editorNotifier.postProgress(progress);
    return true;
}

void CTQR::activeGroupsChanged()
{
    requestEditorRefresh();
}

void CTQR::parametersChanged()
{
    requestEditorRefresh();
}
