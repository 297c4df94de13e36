#pragma once

#include "effects/MBiquadSection.h"
#include "effects/MEffectsRack.h"
#include "engine/ActiveGroupList.h"
#include "engine/MInstrumentParams.h"
#include "engine/MLFO.h"
#include "engine/MMidiEvent.h"
#include "engine/PackedStringList.h"
#include "engine/PublishedBiquadDesign.h"
#include "engine/RefillScratch.h"
#include "engine/RelaxedAccess.h"
#include "engine/ZRKDelegate.h"
#include "engine/ZRKThreadClient.h"
#include "platform/Files.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MGroup;
class MVoice;

// One sampler engine instance: the settings block, the instrument's texts and skin data, the groups
// with their zones, the voice pool, the MIDI event queue, the instrument LFO, the master filter and
// the effects rack. It reaches its owner only through ZRKDelegate and is served by the module's
// streaming thread.
//
// Threads:
// - audio: the render, note dispatch and group switching;
// - message: construction, destruction, the editor;
// - job: loading an instrument and restoring a state, while the owner has suspended processing;
// - streaming: threadCallback.
// The settings block and the group records are shared without a lock, each field one aligned 32-bit
// value accessed whole. Groups, zones and voices change only while processing is suspended (and at
// construction and destruction); those changes also hold the engine's service lock, which the
// streaming thread only try-locks. The active-group list has its own small lock (ActiveGroupList).
class MInstrument : public ZRKThreadClient
{
public:
    static constexpr int engineVersion = 21003;
    static constexpr int midiTableSize = 128;

    // Any thread, field by field through relaxedLoad / relaxedStore (the render reads it every sample);
    // whole-block copies only while processing is suspended. Follow a write with updateParams.
    MInstrumentParams params{};
    // Texts and skin data: written by the job thread while processing is suspended, read by the
    // message thread (editor) when no load runs.
    std::string instrumentName;
    std::string instrumentVendor;
    std::vector<std::uint8_t> backgroundImage; // raw image bytes from the instrument file
    std::string infoText;
    std::string layoutXml;
    PackedStringList extraStrings; // the file's counted string list, kept but not interpreted

    // Message thread (or the job thread that creates the owner).
    MInstrument();
    // Message thread, after the owner's job thread has stopped.
    ~MInstrument() override;

    MInstrument(const MInstrument&) = delete;
    MInstrument& operator=(const MInstrument&) = delete;

    // Message thread, before processing starts.
    void setDelegate(ZRKDelegate* newDelegate) { delegate = newDelegate; }
    // Any thread.
    int getVersion() const { return engineVersion; }

    // Job thread with processing suspended, or construction: default settings (fields that belong to
    // the stream, voice, filter, effect-enable and colour settings keep their values), name, vendor,
    // no background image, the default player layout. Recomputes nothing and notifies nobody.
    void setDefaultParams();
    // Job thread with processing suspended, or construction/destruction: removes groups, zones,
    // background image, info text and extra strings silently. Settings, name, vendor, layout and the
    // voice pool stay.
    void clear();
    // Job thread with processing suspended, or construction: an empty instrument with one active,
    // current "Default Group", default settings and derived values.
    void newInstrument();
    // Job thread with processing suspended, or construction: appends a group with the default record
    // and makes it current; it is not activated.
    MGroup* createGroup(const std::string& groupName);

    // Any thread but the audio thread (the audio thread uses the *WhileHeld forms). Adds the group to
    // the active list, sets its `active` field to 1 and notifies, only when it was not active. A
    // null group is ignored.
    void activateGroup(MGroup* group);
    // Any thread but the audio thread. Removes the group, sets its `active` field to 0 and notifies,
    // only when it was active.
    void deactivateGroup(MGroup* group);
    // Any thread but the audio thread. Empties the list and zeroes the groups' `active` fields
    // without notification.
    void deactivateAllGroups();
    // Any thread but the audio thread.
    bool isGroupActive(const MGroup* group);
    // Any thread but the audio thread: a copy of the active list in activation order.
    std::vector<MGroup*> getActiveGroups();

    // Audio thread, while holding `activeGroups` through try_lock: the membership change alone.
    // They return true when membership changed; the caller calls notifyActiveGroupsChanged after
    // releasing the lock.
    bool activateGroupWhileHeld(MGroup* group);
    bool deactivateGroupWhileHeld(MGroup* group);
    // Any thread, without holding the active-group lock.
    void notifyActiveGroupsChanged();

    // Any thread; groups change only while processing is suspended.
    int getNumGroups() const { return static_cast<int>(groups.size()); }
    MGroup* getGroup(int index) const;
    MGroup* getCurrentGroup() const { return currentGroup.load(std::memory_order_acquire); }
    // Any thread: null when the index is out of range.
    void setCurrentGroupIndex(int index);
    // Any thread: -1 without groups or when the current group is not among them.
    int getCurrentGroupIndex() const;

    // Job thread with processing suspended, or construction: rebuilds the voice pool from the in-use
    // settings: voiceCount voices, MDSVoice with zeroed half-buffers when streamingEnabled is
    // nonzero, else MVoice. A count below 1 leaves the pool empty.
    void buildVoices();
    // Job thread with processing suspended, or destruction: stops and deletes every voice.
    void deleteVoices();
    // Any thread; the pool changes only while processing is suspended.
    int getNumVoices() const { return static_cast<int>(voices.size()); }
    MVoice* getVoice(int index) const;
    // Streaming thread serving this engine (service lock held), or the rendering thread serving
    // refills in step: the room the streaming voices' refills read their blocks into.
    RefillScratch& getRefillScratch() { return refillScratch; }
    // Any thread that may stop voices (audio; message for panic; job during a load): every active
    // voice drops its queued note and stops at once; an idle voice drops a note waiting to start.
    void stopAllVoices();

    // Job thread with processing suspended.
    void clearExtraStrings() { extraStrings.clear(); }

    // Job thread with processing suspended (the owner's load job): reads the instrument file at the
    // UTF-8 `path` into the engine. False when the file does not open (the engine is untouched), is
    // rejected or the load is cancelled through ZRKDelegate::loadProgress (the engine is then left
    // without groups). A file whose contents do not fit in memory is rejected like a
    // damaged one. Holds the service lock while groups, zones and voices are rebuilt; it may block on
    // ZRKDelegate::locateMissingSample. The file of an instrument with embedded samples stays open,
    // owned by the engine, until the next clear.
    bool loadInstrument(const std::string& path);
    // Any thread; touches no engine state. The theme colour of the instrument file at `path` and its
    // vendor (wantVendor) or name in `text`; 0 and `text` unchanged when the file does not open or
    // its magic is wrong.
    static std::uint32_t readInstrumentHeader(const std::string& path, std::string& text, bool wantVendor);
    // Job thread with processing suspended: takes the requested streaming, sample width, block length
    // and voice count into the in-use fields, the voice count clamped to 1..256 and the block length
    // to 1,024..1,920,000 frames.
    void applyRequestedSettings();
    // Job thread with processing suspended: while streaming and more than 1,000 sample files are
    // open process-wide, closes the open files of zones unused for over a second, in group and zone
    // order, until the excess is gone.
    void closeIdleSoundFiles();

    // Any thread that changed the settings block: recomputes the output gain target, the pan gains,
    // the LFO rate and shape and the master filter design, marks the effects' parameters for the
    // render to take up, then calls ZRKDelegate::parametersChanged.
    void updateParams();
    // Message thread with processing suspended (the owner's prepare step): takes a new sample rate
    // into the effects, the LFO (its rate and increment), the master filter design and every zone's
    // envelope coefficients.
    void setSampleRate(float rate);
    // Audio thread: host tempo and time-signature numerator; changes under 0.1 bpm are ignored.
    void setTempo(float bpm, int beats);

    // Audio thread: runs the main pair through the master filter when filterType is above 0, taking
    // up the latest published design first. A section whose history stops being finite is cleared.
    void applyMasterFilter(float& left, float& right);

    // Audio thread, once per sample before the effects (or any thread while processing is
    // suspended): when the settings block changed since the last call, hands the effects rack a
    // snapshot of it. The rack's settings are written on the audio thread alone, so a change made on
    // another thread can never tear them while they are in use.
    void applyPendingEffectsParameters();

    // Any thread.
    float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    float getMasterGainTarget() const { return masterGainTarget.load(std::memory_order_relaxed); }
    float getPanLeft() const { return panLeft.load(std::memory_order_relaxed); }
    float getPanRight() const { return panRight.load(std::memory_order_relaxed); }
    float getTempo() const { return tempoBpm; }
    int getBeatsPerBar() const { return beatsPerBar; }
    bool isStopping() const { return stopping.load(std::memory_order_acquire); }
    // Any thread: the instrument LFO's settings (stepping it is the render's).
    const MLFO& getInstrumentLfo() const { return instrumentLfo; }

    // --- MIDI queue and controller map -------------------------------------------------------------
    // At most this many events wait between two renders; the queue and the drain buffer reserve room
    // for them up front and trade places at each drain, so queueing and draining never allocate.
    // Events beyond it are dropped.
    static constexpr std::size_t eventQueueCapacity = 4096;

    // Any thread (audio: host events and the controller reset; message: editor; job: load). Queues an
    // event for the next rendered block under the queue mutex. Data bytes keep their low 7 bits; a
    // status below 0x80 drops the event. An offset of -1 becomes the elapsed milliseconds since the
    // last drain divided by the sample rate in Hz (0 unless the engine stopped rendering for a long
    // time), so such events act at the start of the next block.
    void queueMidiEvent(std::uint8_t status, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                        std::int32_t sampleOffset);
    // Any thread: three raw MIDI bytes (0 for missing data bytes).
    void queueMidiMessage(std::uint8_t statusByte, std::uint8_t data1, std::uint8_t data2,
                          std::int32_t sampleOffset);
    // Audio thread, from render: takes the queue over at sample 0 and processes the due events. An
    // event that finds the active-group list held by another thread waits for the next sample, and
    // when that was the last sample, for sample 0 of the next block.
    void processEvents(std::uint32_t sampleIndex, bool lastSample);
    // Any thread: queues value 0 on channel 0 for every controller but 6, 7, 8, 10, 11, 40, 43,
    // 72-76, 89, 91 and 121, in rising order, to act at the next block.
    void resetControllers();

    // Any thread (editor): bend -1..1 over pitchBendRange semitones.
    void setPitchBend(float bend);
    // Any thread.
    float getPitchBend() const { return pitchBendValue.load(std::memory_order_relaxed); }
    float getPitchRatioTarget() const { return pitchRatioTarget.load(std::memory_order_relaxed); }
    // Any thread (the editor shows controller knobs): last value stored for a controller 0..127.
    std::uint8_t getControllerValue(int controller) const;
    // Any thread (the render and the voices write and read them on the audio thread).
    float getPitchRatio() const { return relaxedLoad(pitchRatio); }
    bool isPitchSmoothing() const { return relaxedLoad(pitchSmoothing); }
    float getLfoModulation() const
    {
        return lfoValue.load(std::memory_order_relaxed) * relaxedLoad(params.lfoDepth);
    }
    std::int32_t getLastNote() const { return relaxedLoad(lastNote); }
    std::int32_t getPitchBendRange() const { return relaxedLoad(pitchBendRange); }
    std::uint8_t getProgramNumber() const { return programNumber; }
    bool isSustainPedalDown() const { return sustainPedal; }
    float getMasterGain() const { return relaxedLoad(masterGain); }

    // --- Group switching, note dispatch and voice allocation (audio thread) ------------------------
    // Applies every group's switching rule for the event. The caller holds the active-group list (the
    // audio thread takes it with try_lock) and notifies the returned number of membership changes
    // after releasing it.
    int updateGroupSwitches(const MMidiEvent& event);
    // Starts the group's zones for the event's note and velocity.
    void dispatchNoteOn(MGroup* group, const MMidiEvent& event);
    // Fast-releases every active voice whose zone has the exclusive group id (nothing for 0).
    void chokeExclusiveGroup(std::int32_t exclusiveGroup);
    // The voice for the next zone start by voiceMode; null only with an empty pool.
    MVoice* allocateVoice();
    // The next voice a note-off of `note` with channel tag `tag` releases, or null.
    MVoice* findVoiceForNoteOff(std::uint8_t note, std::uint8_t tag);
    // Audio thread; also message (reset, panic) and job (load): every active voice (only held ones
    // with heldOnly) is fast-released (fast) or released.
    void releaseVoices(bool heldOnly, bool fast);

    // --- Render ------------------------------------------------------------------------------------
    // Audio thread only, inside the owner's callback lock. Overwrites `numChannels` buffers of
    // `numSamples` floats: pair 0 is Main (all voices, master filter, effects), pair b the voices of
    // groups routed to bus b. An odd last channel stays silent; with fewer than two channels voices
    // run but are not heard. Allocates nothing; locks only the event queue (once, at sample 0) and
    // try-locks the active-group list and streaming voices.
    void render(float* const* outputs, int numChannels, int numSamples);
    // While processing is suspended (tests and benchmarks): with `plain` set, the render takes every
    // voice sample by sample through MVoice::renderNextSample, the plain path that the faster ones
    // (runs of samples with their frames read inline, and inlined reads for in-memory voices) must
    // match bit for bit.
    void setPlainVoiceRendering(bool plain) { plainVoiceRendering = plain; }
    // While processing is suspended (tests): with `inStep` set, a streaming voice's refill is served
    // when the voice requests it, on the rendering thread, and the streaming thread leaves the engine
    // alone, so that what a render plays no longer depends on the streaming thread's timing.
    void serveRefillsInStep(bool inStep);
    // Audio thread.
    bool servesRefillsInStep() const { return refillsInStep.load(std::memory_order_relaxed); }

    // Streaming thread. Skips an engine that is being destroyed or whose groups, zones or voices are
    // being rebuilt.
    void threadCallback() override;

    // The active groups (see ActiveGroupList for its locking rules).
    ActiveGroupList activeGroups;

private:
    friend class InstrumentLoader;

    static std::vector<MMidiEvent> makeEventBuffer();
    bool processEvent(const MMidiEvent& event);
    void applyController(std::uint8_t controller, std::uint8_t value);
    void playReleaseTriggers(MGroup* group, const MMidiEvent& event);
    void releaseNote(std::uint8_t note, std::uint8_t tag);
    void deactivateAllGroupsWhileHeld();
    void applyLfoTarget();
    void setDefaultSettingsFields();
    void applyEffectsParameters();
    // Publishes the master filter design for the settings and the sample rate (filterType above 0).
    void designMasterFilter();
    void deleteVoicesHeld();
    // The bodies of clear and buildVoices, for callers that hold serviceMutex.
    void clearHeld();
    void buildVoicesHeld();

    std::vector<std::unique_ptr<MGroup>> groups;
    std::vector<std::unique_ptr<MVoice>> voices;
    RefillScratch refillScratch;

    // MIDI queue and controller state, used by the event processing.
    std::vector<MMidiEvent> eventQueue = makeEventBuffer();
    std::vector<MMidiEvent> drainBuffer = makeEventBuffer();
    std::uint8_t noteVelocities[midiTableSize];
    double noteOnTimes[midiTableSize];
    std::uint8_t controllerValues[midiTableSize];
    std::uint8_t programNumber = 0;
    std::int32_t drainIndex = 0;

    std::atomic<MGroup*> currentGroup{nullptr};
    std::atomic<bool> stopping{false};
    bool sustainPedal = false;
    double lastDrainTime = 0.0;
    std::int32_t lastNote = 60;
    std::mutex eventMutex;
    ZRKDelegate* delegate = nullptr;

    MLFO instrumentLfo;
    std::atomic<float> lfoValue{0.0f};
    MBiquadSection masterFilter[2]{};
    PublishedBiquadDesign masterFilterDesign;
    MEffectsRack effectsRack;
    std::atomic<bool> effectsParametersPending{true};
    float tempoBpm = 120.0f;
    std::int32_t beatsPerBar = 4;
    float pitchRatio = 1.0f;
    std::atomic<float> pitchRatioTarget{1.0f};
    bool pitchSmoothing = false;
    std::atomic<float> pitchBendValue{0.0f};
    std::int32_t pitchBendRange = 2;
    std::atomic<float> panLeft{1.0f};
    std::atomic<float> panRight{1.0f};
    float masterGain = 1.0f;
    std::atomic<float> masterGainTarget{1.0f};
    std::atomic<float> sampleRate{44100.0f};
    bool plainVoiceRendering = false;
    std::atomic<bool> refillsInStep{false};

    // Held while groups, zones or voices are rebuilt; the streaming thread only try-locks it.
    std::mutex serviceMutex;
    // The file of an instrument with embedded samples, which its zones read; closed by clear after
    // the zones are gone.
    platform::FileHandle instrumentFile;
};
