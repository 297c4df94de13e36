// Group switching, note dispatch, exclusive-group choke, voice allocation and note-off handling.

#include "engine/EngineMaths.h"
#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MVoice.h"
#include "engine/MZone.h"
#include "engine/RelaxedAccess.h"
#include "platform/EngineClock.h"

#include <algorithm>

namespace
{
constexpr std::uint8_t noteOnStatus = 0x90;

enum SwitchType : std::int32_t
{
    switchAlways = 0,
    switchChannel = 1,
    switchKey = 2,
    switchControllerRange = 3,
    switchProgram = 4,
};

enum VoiceMode : std::int32_t
{
    mono = 1,
    legato = 2,
};

constexpr std::int32_t oneShotLoopMode = 1;
} // namespace

// Clears the active flag of every listed group and empties the list. Its removals are not counted
// as changes, because updateGroupSwitches counts only the results of its own activate and
// deactivate calls.
void MInstrument::deactivateAllGroupsWhileHeld()
{
    for (MGroup* group : activeGroups)
        relaxedStore(group->params.active, 0);
    activeGroups.clear();
}

// Walks every group once per event and returns how many activate or deactivate calls reported a
// change; processEvent sends one notification per change. A muted group is deactivated whatever
// its switch type, and an unknown switch type leaves the group as it was.
int MInstrument::updateGroupSwitches(const MMidiEvent& event)
{
    const int channel = event.status & 0x0F;
    const bool isNoteOn = (event.status & 0xF0) == noteOnStatus;
    bool keySwitchSeen = false;
    int changes = 0;
    const auto setActive = [this, &changes](MGroup* group, bool active)
    {
        // Counts a group only when the activate or deactivate call returns true.
        if (active ? activateGroupWhileHeld(group) : deactivateGroupWhileHeld(group))
            ++changes;
    };

    for (auto& owned : groups)
    {
        MGroup* group = owned.get();
        const MGroupParams& g = group->params;
        if (relaxedLoad(g.muted) != 0)
        {
            setActive(group, false);
            continue;
        }
        // Key-switched groups react only to a note-on on their switch note; any other event leaves
        // them untouched.
        switch (relaxedLoad(g.switchType))
        {
        case switchAlways:
            setActive(group, true);
            break;
        case switchChannel:
            setActive(group, channel == relaxedLoad(g.switchChannel));
            break;
        case switchKey:
            if (isNoteOn && event.data1 == relaxedLoad(g.switchNote))
            {
                // The first matching key-switch group of an event clears the whole active list
                // once. Later groups with the same switch note then join it, so two groups on note
                // 36 both end up active.
                if (!keySwitchSeen)
                {
                    keySwitchSeen = true;
                    deactivateAllGroupsWhileHeld();
                }
                setActive(group, true);
            }
            break;
        case switchControllerRange:
        {
            const std::int32_t controller = relaxedLoad(g.switchController);
            // The range is inclusive and read from controllerValues, which processEvent fills
            // before this pass. For example, low 0 and high 63 activate for values 0 to 63.
            if (event.data1 == controller && controller >= 0 && controller < midiTableSize)
            {
                const int value = relaxedLoad(controllerValues[controller]);
                setActive(group,
                          value >= relaxedLoad(g.switchValueLow) && value <= relaxedLoad(g.switchValueHigh));
            }
            break;
        }
        case switchProgram:
            setActive(group, programNumber == relaxedLoad(g.switchProgram));
            break;
        default:
            break;
        }
    }
    return changes;
}

void MInstrument::dispatchNoteOn(MGroup* group, const MMidiEvent& event)
{
    const MGroupParams& g = group->params;
    const std::uint8_t note = event.data1;
    const std::uint8_t played = event.data2;
    // A channel-switched group tags its voices with its channel plus one, so switchChannel 2 gives
    // tag 3. This matches the tag that processEvent derives from a note-off on channel 2. Other
    // groups use tag 0, which any note-off accepts.
    const auto tag = static_cast<std::uint8_t>(
        relaxedLoad(g.switchType) == switchChannel ? (relaxedLoad(g.switchChannel) & 0x0F) + 1 : 0);
    const std::int32_t fixed = relaxedLoad(params.fixedVelocity);
    // A fixedVelocity between 1 and 127 replaces the played velocity for the voices only. Zone
    // picking below still uses the played value, so fixed 100 with played 30 picks zones for 30
    // and starts them at 100.
    const auto velocity = static_cast<std::uint8_t>(fixed >= 1 && fixed <= 127 ? fixed : played);

    const auto startZone = [&](MZone* zone)
    {
        // Choking first kills voices of the same exclusive group, so those voices can come back as
        // free from allocateVoice. When no voice is returned the zone is skipped and lastNote
        // keeps its old value.
        chokeExclusiveGroup(relaxedLoad(zone->params.exclusiveGroup));
        MVoice* voice = allocateVoice();
        if (voice == nullptr)
            return;
        voice->setStartTime(platform::engineTimeMs());
        voice->startNote(zone, note, velocity, tag);
        relaxedStore(lastNote, static_cast<std::int32_t>(note));
    };

    // A nonzero pick mode starts at most one zone. Otherwise every zone that nextStackZone yields
    // is started in turn, layered.
    if (relaxedLoad(g.zonePickMode) != 0)
    {
        if (MZone* zone = group->pickZone(note, played); zone != nullptr)
            startZone(zone);
    }
    else
    {
        while (MZone* zone = group->nextStackZone(note, played))
            startZone(zone);
    }

    // With modulation source 3, the played velocity, not the fixed one, sets the LFO depth through
    // the velocity curve.
    if (relaxedLoad(params.modSource) == 3)
        relaxedStore(params.lfoDepth, velocityCurveValue(relaxedLoad(params.velocityCurve), played));
}

void MInstrument::chokeExclusiveGroup(std::int32_t exclusiveGroup)
{
    // Group 0 means no exclusive group. Otherwise every active voice in the same group is killed,
    // whatever its note.
    if (exclusiveGroup == 0)
        return;
    for (auto& voice : voices)
    {
        if (!voice->isActive())
            continue;
        const MZone* zone = voice->getZone();
        if (zone != nullptr && relaxedLoad(zone->params.exclusiveGroup) == exclusiveGroup)
            voice->kill();
    }
}

// Mono kills every sounding voice and drops waiting ones, then falls through to the free-voice
// search. Legato hands back the first waiting or active voice in pool order. Any other mode, and
// legato with nothing sounding, takes a free voice, else steals the voice with the earliest start
// time.
MVoice* MInstrument::allocateVoice()
{
    if (voices.empty())
        return nullptr;
    // An idle voice with a queued note holds a fresh streaming note that waits for a refill to let go
    // of the voice: it starts at a later sample, so it counts as sounding.
    const auto waitsToStart = [](const MVoice& voice) { return !voice.isActive() && voice.isQueued(); };
    const std::int32_t mode = relaxedLoad(params.voiceMode);
    if (mode == mono)
    {
        for (auto& voice : voices)
        {
            if (voice->isActive())
                voice->kill();
            else if (waitsToStart(*voice))
                voice->cancelQueuedNote(); // it would be released as it starts
        }
    }
    else if (mode == legato)
    {
        for (auto& voice : voices)
        {
            if (waitsToStart(*voice))
                return voice.get(); // the new note takes the waiting one's place
            if (!voice->isActive())
                continue;
            // Only a releasing voice of the last started note is stolen before reuse; an active
            // voice is otherwise returned as it is.
            if (voice->isReleasing() && voice->getNote() == relaxedLoad(lastNote))
                voice->steal();
            return voice.get();
        }
    }

    for (auto& voice : voices)
        if (!voice->isActive() && !waitsToStart(*voice))
            return voice.get();

    MVoice* oldest = nullptr;
    // The strict less-than keeps the earlier voice in pool order when start times tie.
    double oldestTime = 1e37;
    for (auto& voice : voices)
    {
        if (voice->getStartTime() < oldestTime)
        {
            oldestTime = voice->getStartTime();
            oldest = voice.get();
        }
    }
    if (oldest == nullptr) // every start time at or above the bound: keep the pool's first voice
        oldest = voices.front().get();
    oldest->steal();
    return oldest;
}

// Returns the next voice to release for this note and tag, or null. With the sustain pedal down it
// marks every matching voice held and returns null, so releaseNote stops. Idle or releasing voices
// whose queued note matches get that queue cancelled. Voices in one-shot zones, voices of other
// notes, voices tagged for another channel (tag 0 matches any) and voices of release-trigger
// groups are never returned.
MVoice* MInstrument::findVoiceForNoteOff(std::uint8_t note, std::uint8_t tag)
{
    for (auto& owned : voices)
    {
        MVoice* voice = owned.get();
        if (!voice->isActive() || voice->isReleasing())
        {
            if (voice->isQueuedFor(note, tag))
                voice->cancelQueuedNote();
            continue;
        }
        const MZone* zone = voice->getZone();
        if (zone == nullptr || relaxedLoad(zone->params.loopMode) == oneShotLoopMode ||
            voice->getNote() != note)
            continue;
        if (voice->getChannelTag() != 0 && voice->getChannelTag() != tag)
            continue;
        if (const MGroup* group = zone->getGroup();
            group != nullptr && relaxedLoad(group->params.releaseTrigger) != 0)
            continue;
        if (!sustainPedal)
            return voice;
        if (!voice->isHeld())
            voice->setHeld(true);
    }
    return nullptr;
}

// Loops until no voice matches, so each returned voice must stop matching once noteOff has run.
void MInstrument::releaseNote(std::uint8_t note, std::uint8_t tag)
{
    while (MVoice* voice = findVoiceForNoteOff(note, tag))
        voice->noteOff();
}

// Nothing plays while the pedal is down. The velocity is the stored note-on velocity, or 127 when
// none is stored, faded linearly over releaseTriggerFadeTime milliseconds. For example, 100 with a
// 500 ms fade after 200 ms gives (1 - 0.4) * 100 = 60; at 500 ms or later it gives 0.
void MInstrument::playReleaseTriggers(MGroup* group, const MMidiEvent& event)
{
    if (sustainPedal)
        return;
    const std::uint8_t note = event.data1;
    int velocity = noteVelocities[note] == 0 ? 127 : noteVelocities[note];
    const float fade = relaxedLoad(group->params.releaseTriggerFadeTime);
    if (fade > 0.0f)
    {
        const double elapsed = platform::engineTimeMs() - noteOnTimes[note];
        if (static_cast<double>(fade) > elapsed)
            velocity = static_cast<int>(
                std::clamp((1.0 - elapsed / static_cast<double>(fade)) * velocity, 0.0, 127.0));
        else
            velocity = 0;
    }
    MMidiEvent trigger = event;
    trigger.data2 = static_cast<std::uint8_t>(velocity);
    // This goes straight to dispatchNoteOn, so even a velocity of 0 starts zones here instead of
    // counting as a release.
    dispatchNoteOn(group, trigger);
}

// heldOnly limits the pass to voices held by the sustain pedal. fast kills the voices instead of
// sending them to their release.
void MInstrument::releaseVoices(bool heldOnly, bool fast)
{
    for (auto& voice : voices)
    {
        if (!voice->isActive() || (heldOnly && !voice->isHeld()))
            continue;
        if (fast)
            voice->kill();
        else
            voice->noteOff();
    }
}
