#pragma once

#include <cstddef>
#include <cstdint>

// The 580-byte group record, stored whole, little-endian, per group in instrument files and in the
// plug-in state. Every field is one aligned 32-bit value, read and written whole by the threads that
// share it. Note that highVelocity comes before lowVelocity.
struct MGroupParams
{
    std::int32_t
        switchType; // 0 always, 1 MIDI channel, 2 key switch, 3 controller range, 4 program, 5 manual
    std::int32_t switchChannel; // 0..15
    std::int32_t switchNote;
    std::int32_t switchController;
    std::int32_t switchValueLow;
    std::int32_t switchValueHigh;
    std::int32_t switchProgram;
    std::int32_t zonePickMode; // 0 stack, 1 round robin, 2 random robin, 3 total random
    float attackScale;
    float decayScale;
    float sustainScale; // adds (value - 1) x 30 dB to every zone's sustain
    float releaseScale;
    std::int32_t lowKey;
    std::int32_t highKey;
    std::int32_t highVelocity;
    std::int32_t lowVelocity;
    std::int32_t releaseTrigger;
    float releaseTriggerFadeTime; // ms
    float volume;                 // dB; -30 or lower silences the group
    std::int32_t muted;
    std::int32_t outputBus; // 0 main only, 1..15 also that aux pair
    float pan;
    std::int32_t active; // 1 while the group is in the engine's active list
    float tune;          // semitones
    std::uint8_t reserved96[484];
};

static_assert(sizeof(MGroupParams) == 580);
static_assert(offsetof(MGroupParams, switchType) == 0);
static_assert(offsetof(MGroupParams, switchChannel) == 4);
static_assert(offsetof(MGroupParams, switchNote) == 8);
static_assert(offsetof(MGroupParams, switchController) == 12);
static_assert(offsetof(MGroupParams, switchValueLow) == 16);
static_assert(offsetof(MGroupParams, switchValueHigh) == 20);
static_assert(offsetof(MGroupParams, switchProgram) == 24);
static_assert(offsetof(MGroupParams, zonePickMode) == 28);
static_assert(offsetof(MGroupParams, attackScale) == 32);
static_assert(offsetof(MGroupParams, decayScale) == 36);
static_assert(offsetof(MGroupParams, sustainScale) == 40);
static_assert(offsetof(MGroupParams, releaseScale) == 44);
static_assert(offsetof(MGroupParams, lowKey) == 48);
static_assert(offsetof(MGroupParams, highKey) == 52);
static_assert(offsetof(MGroupParams, highVelocity) == 56);
static_assert(offsetof(MGroupParams, lowVelocity) == 60);
static_assert(offsetof(MGroupParams, releaseTrigger) == 64);
static_assert(offsetof(MGroupParams, releaseTriggerFadeTime) == 68);
static_assert(offsetof(MGroupParams, volume) == 72);
static_assert(offsetof(MGroupParams, muted) == 76);
static_assert(offsetof(MGroupParams, outputBus) == 80);
static_assert(offsetof(MGroupParams, pan) == 84);
static_assert(offsetof(MGroupParams, active) == 88);
static_assert(offsetof(MGroupParams, tune) == 92);
static_assert(offsetof(MGroupParams, reserved96) == 96);
