/*
 * Sets up and tears down the sampler engine, keeps its groups and voice pool, derives output
 * values from the settings block and serves streaming refills. The constructor fills in the stream
 * and voice settings, builds the voices from them, creates the default instrument and only then
 * starts and joins the streaming thread. clear, buildVoices and deleteVoices hold serviceMutex
 * while they change zones or voices, and threadCallback only try-locks it, so a refill never runs
 * during such a rebuild. updateParams works out gain, pan, LFO and filter values and raises a flag
 * that the render clears through applyPendingEffectsParameters before handing the effects rack a
 * snapshot.
 */
#include "engine/MInstrument.h"

#include "engine/MDSVoice.h"
#include "engine/MGroup.h"
#include "engine/MVoice.h"
#include "engine/RelaxedAccess.h"
#include "engine/StreamingThread.h"
#include "resources/DefaultPlayerLayout.h"

#include <algorithm>
#include <cmath>

// Both the in-use and requested forms are set before buildVoices reads the in-use ones. With these
// values the pool is 32 streaming voices with 16-bit, 44,100-frame blocks.
MInstrument::MInstrument()
{
    params.streamBufferLength = 44100;
    params.requestedStreamBufferLength = 44100;
    params.stream16Bit = 1;
    params.requestedStream16Bit = 1;
    params.streamingEnabled = 1;
    params.requestedStreamingEnabled = 1;
    params.voiceCount = 32;
    params.requestedVoiceCount = 32;
    setDefaultParams();

    std::fill(std::begin(noteVelocities), std::end(noteVelocities), std::uint8_t{127});
    std::fill(std::begin(noteOnTimes), std::end(noteOnTimes), 0.0);
    std::fill(std::begin(controllerValues), std::end(controllerValues), std::uint8_t{0});

    buildVoices();
    newInstrument();

    startStreamThread();
    registerThreadClient(this);
}

// stopping is raised first, so a threadCallback that starts from here on returns at once. One
// already past that check holds serviceMutex, and clear and deleteVoices wait for it to finish
// before zones and voices are freed.
MInstrument::~MInstrument()
{
    stopping.store(true, std::memory_order_release);
    unregisterThreadClient(this);
    stopStreamThread();
    clear();
    deleteVoices();
}

void MInstrument::setDefaultSettingsFields()
{
    relaxedStore(params.interpolationMode, 2);
    relaxedStore(params.velocityCurve, 0);
    relaxedStore(params.volume, 0.0f);
    relaxedStore(params.pan, 0.0f);
    relaxedStore(params.lfoShape, 0);
    relaxedStore(params.lfoTarget, 1);
    relaxedStore(params.modSource, 1);
    relaxedStore(params.lfoRate, 3.0f);
    relaxedStore(params.lfoDepth, 0.0f);
    relaxedStore(params.reverbSend, 0.0f);
    relaxedStore(params.velocityFloorDb, -48);
    relaxedStore(params.velocityCeilingDb, 0);
    relaxedStore(params.outputClip, 1);
    relaxedStore(params.distortionDrive, 1.0f);
    relaxedStore(params.distortionGain, 0.7f);
    relaxedStore(params.distortionMix, 0.5f);
    relaxedStore(params.delayTime, 0.25f);
    relaxedStore(params.delayFeedback, 0.01f);
    relaxedStore(params.delayMix, 0.5f);
    relaxedStore(params.chorusFrequency, 0.5f);
    relaxedStore(params.chorusMod, 0.5f);
    relaxedStore(params.chorusMix, 0.5f);
    relaxedStore(params.reverbSize, 0.6f);
    relaxedStore(params.reverbDamping, 1.0f);
    relaxedStore(params.reverbWidth, 0.7f);
    relaxedStore(params.reverbMix, 0.5f);
}

void MInstrument::setDefaultParams()
{
    setDefaultSettingsFields();
    instrumentName = "Untitled";
    instrumentVendor = "Quendalis";
    // Swapping with an empty vector frees the storage as well as emptying it, which clear() alone
    // would not promise.
    std::vector<std::uint8_t>().swap(backgroundImage);
    layoutXml = defaultPlayerLayout;
}

void MInstrument::clear()
{
    std::lock_guard<std::mutex> service(serviceMutex);
    clearHeld();
}

void MInstrument::clearHeld()
{
    // The current pointer and the active list are emptied before any group is freed, so no reader
    // can reach a group that is being deleted.
    currentGroup.store(nullptr, std::memory_order_release);
    {
        std::lock_guard<ActiveGroupList> lock(activeGroups);
        activeGroups.clear();
    }
    // No refill may read a zone once it is gone.
    for (auto& voice : voices)
        if (auto* streaming = dynamic_cast<MDSVoice*>(voice.get()); streaming != nullptr)
            streaming->dropPendingRefills();
    for (auto& group : groups)
    {
        group->deleteZones();
        group.reset();
    }
    groups.clear();

    // Closed only after every zone is gone, because the zones of an embedded-sample instrument
    // read from this file.
    instrumentFile.reset();

    std::vector<std::uint8_t>().swap(backgroundImage);
    infoText.clear();
    extraStrings.clear();
}

void MInstrument::newInstrument()
{
    clear();
    MGroup* group = createGroup("Default Group");
    // clear left no groups, so front() below is the group just created; activating it notifies the
    // delegate.
    activateGroup(group);
    currentGroup.store(groups.front().get(), std::memory_order_release);
    // Defaults are set before updateParams, so the derived gain, pan, LFO and filter follow them
    // and the delegate hears of it once.
    setDefaultParams();
    updateParams();
}

MGroup* MInstrument::createGroup(const std::string& groupName)
{
    auto group = std::make_unique<MGroup>();
    group->name = groupName;
    groups.push_back(std::move(group));
    {
        std::lock_guard<ActiveGroupList> lock(activeGroups);
        // Keeps the active list's reserve at least the group count, so it already has room for
        // every group when one is appended.
        activeGroups.reserve(groups.size());
    }
    MGroup* created = groups.back().get();
    currentGroup.store(created, std::memory_order_release);
    return created;
}

bool MInstrument::activateGroupWhileHeld(MGroup* group)
{
    // A false from append leaves the group's active field as it was. Per the class contract, that
    // happens when the group is already listed.
    if (group == nullptr || !activeGroups.append(group))
        return false;
    relaxedStore(group->params.active, 1);
    return true;
}

bool MInstrument::deactivateGroupWhileHeld(MGroup* group)
{
    if (group == nullptr || !activeGroups.remove(group))
        return false;
    relaxedStore(group->params.active, 0);
    return true;
}

void MInstrument::notifyActiveGroupsChanged()
{
    if (delegate != nullptr)
        delegate->activeGroupsChanged();
}

void MInstrument::activateGroup(MGroup* group)
{
    bool changed = false;
    {
        std::lock_guard<ActiveGroupList> lock(activeGroups);
        changed = activateGroupWhileHeld(group);
    }
    // The delegate is told only after the lock is released, so it never runs while the active list
    // is held.
    if (changed)
        notifyActiveGroupsChanged();
}

void MInstrument::deactivateGroup(MGroup* group)
{
    bool changed = false;
    {
        std::lock_guard<ActiveGroupList> lock(activeGroups);
        changed = deactivateGroupWhileHeld(group);
    }
    if (changed)
        notifyActiveGroupsChanged();
}

void MInstrument::deactivateAllGroups()
{
    std::lock_guard<ActiveGroupList> lock(activeGroups);
    // Unlike deactivateGroup, this sends no notification even when groups were active.
    for (MGroup* group : activeGroups)
        relaxedStore(group->params.active, 0);
    activeGroups.clear();
}

bool MInstrument::isGroupActive(const MGroup* group)
{
    std::lock_guard<ActiveGroupList> lock(activeGroups);
    return activeGroups.contains(group);
}

std::vector<MGroup*> MInstrument::getActiveGroups()
{
    std::vector<MGroup*> copy;
    // Reserving before the lock keeps the usual allocation outside the held section.
    copy.reserve(groups.size());
    std::lock_guard<ActiveGroupList> lock(activeGroups);
    copy.assign(activeGroups.begin(), activeGroups.end());
    return copy;
}

MGroup* MInstrument::getGroup(int index) const
{
    if (index < 0 || index >= getNumGroups())
        return nullptr;
    return groups[static_cast<std::size_t>(index)].get();
}

void MInstrument::setCurrentGroupIndex(int index)
{
    currentGroup.store(getGroup(index), std::memory_order_release);
}

// A linear search by pointer. It gives -1 when there is no current group, or when the pointer no
// longer matches a group, such as after clear.
int MInstrument::getCurrentGroupIndex() const
{
    const MGroup* current = getCurrentGroup();
    if (current == nullptr)
        return -1;
    for (int i = 0; i < getNumGroups(); ++i)
        if (groups[static_cast<std::size_t>(i)].get() == current)
            return i;
    return -1;
}

void MInstrument::buildVoices()
{
    std::lock_guard<std::mutex> service(serviceMutex);
    buildVoicesHeld();
}

void MInstrument::buildVoicesHeld()
{
    deleteVoicesHeld();

    const std::int32_t count = relaxedLoad(params.voiceCount);
    const bool streaming = relaxedLoad(params.streamingEnabled) != 0;
    // One block of the halves' length and sample type.
    refillScratch.allocate(streaming && count >= 1 ? relaxedLoad(params.streamBufferLength) : 0,
                           relaxedLoad(params.stream16Bit) != 0 ? sizeof(std::int16_t) : sizeof(float));
    // With a count of 0 or below the old pool is already gone and the scratch is empty, so the
    // pool stays empty.
    if (count < 1)
        return;
    voices.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (streaming)
        {
            auto voice = std::make_unique<MDSVoice>();
            // Each streaming voice gets its buffers before it joins the pool.
            voice->allocateStreamBuffers(*this);
            voices.push_back(std::move(voice));
        }
        else
        {
            voices.push_back(std::make_unique<MVoice>());
        }
    }
}

void MInstrument::deleteVoices()
{
    std::lock_guard<std::mutex> service(serviceMutex);
    deleteVoicesHeld();
}

void MInstrument::deleteVoicesHeld()
{
    for (auto& voice : voices)
    {
        // Each voice is stopped before it is destroyed.
        voice->stop();
        voice.reset();
    }
    voices.clear();
}

MVoice* MInstrument::getVoice(int index) const
{
    if (index < 0 || index >= getNumVoices())
        return nullptr;
    return voices[static_cast<std::size_t>(index)].get();
}

void MInstrument::stopAllVoices()
{
    for (auto& voice : voices)
    {
        // For a sounding voice both the waiting note and the current sound go. An idle one only
        // loses its waiting note.
        if (voice->isActive())
        {
            voice->cancelQueuedNote();
            voice->stop();
        }
        else if (voice->isQueued())
        {
            // An idle streaming voice may hold a note whose start waits for a refill to finish.
            voice->cancelQueuedNote();
        }
    }
}

void MInstrument::updateParams()
{
    // Volume in dB becomes a linear gain: -6 gives about 0.501 and 0 gives 1. Anything under 1e-6
    // (below -120 dB) is forced to silence.
    float gainTarget = std::pow(10.0f, relaxedLoad(params.volume) / 20.0f);
    if (gainTarget < 0.000001f)
        gainTarget = 0.0f;
    masterGainTarget.store(gainTarget, std::memory_order_relaxed);

    const float pan = relaxedLoad(params.pan);
    // Pan -1..1 attenuates only the far side. At -0.5 left is 1 and right 0.5; at 0.25 left is
    // 0.75 and right 1; at 0 both are 1.
    panLeft.store(pan <= 0.0f ? 1.0f : std::fabs(1.0f - pan), std::memory_order_relaxed);
    panRight.store(pan <= 0.0f ? std::fabs(pan + 1.0f) : 1.0f, std::memory_order_relaxed);

    instrumentLfo.setFrequency(relaxedLoad(params.lfoRate));
    instrumentLfo.setWaveform(relaxedLoad(params.lfoShape));
    designMasterFilter();

    // The release store pairs with the acquire exchange in applyPendingEffectsParameters, so the
    // render sees the fields written before this call.
    effectsParametersPending.store(true, std::memory_order_release);

    if (delegate != nullptr)
        delegate->parametersChanged();
}

void MInstrument::designMasterFilter()
{
    const std::int32_t filterType = relaxedLoad(params.filterType);
    // Type 0 or below means no filter, and type t designs MBiquadType t-1. An out-of-range type
    // publishes nothing, leaving the last design in place.
    if (filterType <= 0 || filterType - 1 > highShelf)
        return;
    // A cutoff outside 0..1 (or not a number) from a file or a host would design an unstable filter.
    float cutoff = relaxedLoad(params.filterCutoff);
    cutoff = std::isfinite(cutoff) ? std::clamp(cutoff, 0.0f, 1.0f) : 0.0f;
    // Cutoff 0..1 maps linearly onto 20..20,000 Hz: 0.5 gives 20 + 9,990 = 10,010 Hz.
    const auto frequency = static_cast<int>(20.0f + 19980.0f * cutoff);
    MBiquadSection design{};
    designBiquad(design, static_cast<MBiquadType>(filterType - 1), frequency, getSampleRate(), 1.0, 0.0);
    masterFilterDesign.publish(design);
}

void MInstrument::setSampleRate(float rate)
{
    sampleRate.store(rate, std::memory_order_relaxed);
    // The current tempo is handed to the rack again after it is prepared for the new rate.
    effectsRack.prepare(rate);
    effectsRack.setTempo(tempoBpm, beatsPerBar);
    instrumentLfo.setSampleRate(rate);
    // The LFO's step and the filter's coefficients are per sample: both are worked out again for
    // the new rate, or the LFO would run fast or slow and the filter sit off its cutoff.
    instrumentLfo.setFrequency(relaxedLoad(params.lfoRate));
    designMasterFilter();
    // Each group recomputes its zones for the new rate.
    for (auto& group : groups)
        group->updateZones();
}

void MInstrument::setTempo(float bpm, int beats)
{
    // The test is negated rather than written as <= so that a NaN bpm also counts as no change.
    // 120 to 120.05 with the same beats is ignored; 120 to 121 is taken.
    if (!(std::fabs(tempoBpm - bpm) > 0.1f) && beats == beatsPerBar)
        return;
    tempoBpm = bpm;
    beatsPerBar = beats;
    effectsRack.setTempo(bpm, beats);
    // Only the delay's parameters depend on tempo here, so the rack is refreshed only while the
    // delay is on.
    if (relaxedLoad(params.delayEnabled) != 0)
        applyEffectsParameters();
}

void MInstrument::applyPendingEffectsParameters()
{
    // A plain load first: the render asks every sample, and a read-modify-write each time would cost
    // far more than the rare change it looks for.
    if (effectsParametersPending.load(std::memory_order_relaxed) &&
        effectsParametersPending.exchange(false, std::memory_order_acquire))
        applyEffectsParameters();
}

void MInstrument::applyEffectsParameters()
{
    // The rack reads only the effect fields and the reverb send; it may write the four reverb
    // fields back (the reverb-send rule), which then go into the shared block as whole values.
    MInstrumentParams snapshot{};
    snapshot.reverbSend = relaxedLoad(params.reverbSend);
    snapshot.distortionEnabled = relaxedLoad(params.distortionEnabled);
    snapshot.distortionDrive = relaxedLoad(params.distortionDrive);
    snapshot.distortionGain = relaxedLoad(params.distortionGain);
    snapshot.distortionMix = relaxedLoad(params.distortionMix);
    snapshot.cabinetEnabled = relaxedLoad(params.cabinetEnabled);
    snapshot.delaySyncRight = relaxedLoad(params.delaySyncRight);
    snapshot.delayEnabled = relaxedLoad(params.delayEnabled);
    snapshot.delayTime = relaxedLoad(params.delayTime);
    snapshot.delaySyncLeft = relaxedLoad(params.delaySyncLeft);
    snapshot.delayFeedback = relaxedLoad(params.delayFeedback);
    snapshot.delayMix = relaxedLoad(params.delayMix);
    snapshot.chorusEnabled = relaxedLoad(params.chorusEnabled);
    snapshot.chorusFrequency = relaxedLoad(params.chorusFrequency);
    snapshot.chorusMod = relaxedLoad(params.chorusMod);
    snapshot.chorusMix = relaxedLoad(params.chorusMix);
    snapshot.reverbEnabled = relaxedLoad(params.reverbEnabled);
    snapshot.reverbSize = relaxedLoad(params.reverbSize);
    snapshot.reverbDamping = relaxedLoad(params.reverbDamping);
    snapshot.reverbWidth = relaxedLoad(params.reverbWidth);
    snapshot.reverbMix = relaxedLoad(params.reverbMix);

    const MInstrumentParams before = snapshot;
    effectsRack.setParameters(snapshot);

    // Only fields the rack actually changed are written back. A value another thread stored in the
    // meantime is then not overwritten with the snapshot's older copy.
    if (snapshot.reverbSize != before.reverbSize)
        relaxedStore(params.reverbSize, snapshot.reverbSize);
    if (snapshot.reverbDamping != before.reverbDamping)
        relaxedStore(params.reverbDamping, snapshot.reverbDamping);
    if (snapshot.reverbWidth != before.reverbWidth)
        relaxedStore(params.reverbWidth, snapshot.reverbWidth);
    if (snapshot.reverbMix != before.reverbMix)
        relaxedStore(params.reverbMix, snapshot.reverbMix);
}

void MInstrument::applyMasterFilter(float& left, float& right)
{
    // With no filter selected the samples pass through unchanged and no pending design is taken.
    if (relaxedLoad(params.filterType) <= 0)
        return;
    if (masterFilterDesign.takeLatest(masterFilter[0]))
    {
        // The right section takes only the new coefficients. Each channel keeps its own history,
        // so both share one design but not state.
        masterFilter[1].b0 = masterFilter[0].b0;
        masterFilter[1].b1 = masterFilter[0].b1;
        masterFilter[1].b2 = masterFilter[0].b2;
        masterFilter[1].a1 = masterFilter[0].a1;
        masterFilter[1].a2 = masterFilter[0].a2;
    }

    left = masterFilter[0].processKeepingFinite(left);
    right = masterFilter[1].processKeepingFinite(right);
}

void MInstrument::serveRefillsInStep(bool inStep)
{
    // Under the service lock: a walk of the voices that began before returns first.
    std::lock_guard<std::mutex> service(serviceMutex);
    refillsInStep.store(inStep, std::memory_order_relaxed);
}

void MInstrument::threadCallback()
{
    if (stopping.load(std::memory_order_acquire))
        return;
    // The streaming thread never waits behind a rebuild; a skipped pass only defers the refills to
    // the next callback.
    std::unique_lock<std::mutex> service(serviceMutex, std::try_to_lock);
    if (!service.owns_lock())
        return;
    // Nothing is served with streaming off, or while the render serves refills itself in step.
    if (relaxedLoad(params.streamingEnabled) == 0 || refillsInStep.load(std::memory_order_relaxed))
        return;
    // Pending requests are served whether or not the voice still plays: a voice that stopped and
    // started again has a fresh request for its new zone.
    for (auto& voice : voices)
        if (auto* streaming = dynamic_cast<MDSVoice*>(voice.get()); streaming != nullptr)
            streaming->serviceStream();
}
