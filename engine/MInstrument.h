#pragma once

#include "effects/MBiquadSection.h"
#include "effects/MEffectsRack.h"
#include "engine/ActiveGroupList.h"
#include "engine/MInstrumentParams.h"
#include "engine/MLFO.h"
#include "engine/MMidiEvent.h"
#include "engine/PublishedBiquadDesign.h"
#include "engine/ZRKDelegate.h"
#include "engine/ZRKThreadClient.h"
#include "platform/Files.h"

#include <atomic>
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
    std::vector<std::string> extraStrings;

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
    // Any thread that may stop voices (audio; message for panic; job during a load): every active
    // voice drops its queued note and stops at once.
    void stopAllVoices();

    // Job thread with processing suspended.
    void clearExtraStrings() { extraStrings.clear(); }

    // Job thread with processing suspended (the owner's load job): reads the instrument file at the
    // UTF-8 `path` into the engine. False when the file does not open (the engine is untouched), is
    // rejected (the engine is left without groups) or the load is cancelled through
    // ZRKDelegate::loadProgress. Holds the service lock while groups, zones and voices are rebuilt;
    // it may block on ZRKDelegate::locateMissingSample. The file of an instrument with embedded
    // samples stays open, owned by the engine, until the next clear.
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
    // the LFO rate and shape, the master filter design and the effects' parameters, then calls
    // ZRKDelegate::parametersChanged.
    void updateParams();
    // Message thread with processing suspended (the owner's prepare step): takes a new sample rate
    // into the effects, the LFO and every zone's envelope coefficients. The LFO rate and the filter
    // design follow at the next updateParams.
    void setSampleRate(float rate);
    // Audio thread: host tempo and time-signature numerator; changes under 0.1 bpm are ignored.
    void setTempo(float bpm, int beats);

    // Audio thread: runs the main pair through the master filter when filterType is above 0, taking
    // up the latest published design first. A section whose history stops being finite is cleared.
    void applyMasterFilter(float& left, float& right);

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

    // Streaming thread. Skips an engine that is being destroyed or whose groups, zones or voices are
    // being rebuilt.
    void threadCallback() override;

    // The active groups (see ActiveGroupList for its locking rules).
    ActiveGroupList activeGroups;

private:
    friend class InstrumentLoader;

    void setDefaultSettingsFields();
    void deleteVoicesHeld();
    // The bodies of clear and buildVoices, for callers that hold serviceMutex.
    void clearHeld();
    void buildVoicesHeld();

    std::vector<std::unique_ptr<MGroup>> groups;
    std::vector<std::unique_ptr<MVoice>> voices;

    // MIDI queue and controller state, used by the event processing.
    std::vector<MMidiEvent> eventQueue;
    std::vector<MMidiEvent> drainBuffer;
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

    // Held while groups, zones or voices are rebuilt; the streaming thread only try-locks it.
    std::mutex serviceMutex;
    // The file of an instrument with embedded samples, which its zones read; closed by clear after
    // the zones are gone.
    platform::FileHandle instrumentFile;
};
