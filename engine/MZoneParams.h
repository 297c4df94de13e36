#pragma once

#include <cstddef>
#include <cstdint>

// The 608-byte zone record, read whole, little-endian, from instrument files. Frame positions are
// 64-bit; loop ends are exclusive. Note that highVelocity comes before lowVelocity.
struct MZoneParams
{
    std::int32_t rootKey;
    std::int32_t lowKey;
    std::int32_t highKey;
    std::int32_t highVelocity;
    std::int32_t lowVelocity;
    std::int32_t loopMode; // 0 play to the end, 1 one-shot, 2 loop
    std::uint64_t start;   // first frame played
    std::uint64_t end;     // frame at which playing stops
    std::uint64_t loopStart;
    std::uint64_t loopEnd; // frame at which the loop jumps back (not played)
    float volume;          // dB
    float pan;             // -1 left .. 1 right
    float attack;          // ms
    float decay;           // ms
    float sustain;         // dB
    float release;         // ms
    float tune;            // cents
    std::int32_t fixedPitch;
    std::int32_t ignoreVelocity;
    std::int32_t exclusiveGroup;
    std::int32_t crossfadeMode; // 0 none, 1 4800 frames, 2 9600, 3 48000, other positive 4800
    std::uint8_t reserved100[508];
};

static_assert(sizeof(MZoneParams) == 608);
static_assert(offsetof(MZoneParams, rootKey) == 0);
static_assert(offsetof(MZoneParams, lowKey) == 4);
static_assert(offsetof(MZoneParams, highKey) == 8);
static_assert(offsetof(MZoneParams, highVelocity) == 12);
static_assert(offsetof(MZoneParams, lowVelocity) == 16);
static_assert(offsetof(MZoneParams, loopMode) == 20);
static_assert(offsetof(MZoneParams, start) == 24);
static_assert(offsetof(MZoneParams, end) == 32);
static_assert(offsetof(MZoneParams, loopStart) == 40);
static_assert(offsetof(MZoneParams, loopEnd) == 48);
static_assert(offsetof(MZoneParams, volume) == 56);
static_assert(offsetof(MZoneParams, pan) == 60);
static_assert(offsetof(MZoneParams, attack) == 64);
static_assert(offsetof(MZoneParams, decay) == 68);
static_assert(offsetof(MZoneParams, sustain) == 72);
static_assert(offsetof(MZoneParams, release) == 76);
static_assert(offsetof(MZoneParams, tune) == 80);
static_assert(offsetof(MZoneParams, fixedPitch) == 84);
static_assert(offsetof(MZoneParams, ignoreVelocity) == 88);
static_assert(offsetof(MZoneParams, exclusiveGroup) == 92);
static_assert(offsetof(MZoneParams, crossfadeMode) == 96);
static_assert(offsetof(MZoneParams, reserved100) == 100);
