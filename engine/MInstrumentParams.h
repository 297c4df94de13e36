#pragma once

#include <cstddef>
#include <cstdint>

// The engine's 592-byte settings block. It is stored whole, little-endian, in instrument files and
// in the plug-in state, so its layout is fixed: every field is one aligned 32-bit value, read and
// written whole by the threads that share it.
struct MInstrumentParams
{
    std::int32_t streamBufferLength;          // frames per streaming half-buffer and zone head, in use
    std::int32_t requestedStreamBufferLength; // taken over at the next load
    std::int32_t stream16Bit;                 // nonzero: sample memory holds int16, else float; in use
    std::int32_t requestedStream16Bit;
    std::int32_t streamingEnabled;            // nonzero: streaming voices, zones keep only a head
    std::int32_t requestedStreamingEnabled;
    std::int32_t voiceCount;                  // voices in the pool, in use
    std::int32_t requestedVoiceCount;
    std::int32_t interpolationMode;           // 0 linear, 1 cubic, 2 optimal 4-point
    std::int32_t velocityCurve;               // 0 normal, 1 weak, 2 strong
    std::int32_t voiceMode;                   // 0 poly, 1 mono, 2 legato
    float glideTime;                          // milliseconds
    float volume;                             // dB
    float pan;                                // -1 left .. 1 right
    std::int32_t lfoShape;                    // 0 triangle, 1 sine, 2 saw, 3 square, 4 exponent
    std::int32_t lfoTarget;                   // 0 none, 1 pitch, 2 volume, 3 pan
    std::int32_t modSource;                   // 0 none, 1 controller 1, 2 key pressure, 3 velocity
    float lfoRate;                            // Hz
    float lfoDepth;                           // 0..1
    float reverbSend;                         // 0..1; above 0 the reverb runs regardless of its flag
    std::int32_t velocityFloorDb;
    std::int32_t velocityCeilingDb;
    std::int32_t reserved88;
    std::int32_t filterType;                  // 0 off, 1 low-pass, 2 high-pass
    float filterCutoff;                       // 0..1
    std::uint32_t themeColour;                // ARGB
    std::int32_t outputClip;
    std::int32_t distortionEnabled;
    float distortionDrive;
    float distortionGain;
    float distortionMix;
    std::int32_t fixedVelocity;               // 1..127 fixes every note-on velocity; else off
    std::int32_t cabinetEnabled;
    std::int32_t delaySyncRight;              // note-division index, 0 = use delayTime
    std::int32_t delayEnabled;
    float delayTime;                          // seconds, 0..8
    std::int32_t delaySyncLeft;
    float delayFeedback;
    float delayMix;
    std::int32_t chorusEnabled;
    float chorusFrequency;
    float chorusMod;
    float chorusMix;
    std::int32_t reverbEnabled;
    float reverbSize;
    float reverbDamping;
    float reverbWidth;
    float reverbMix;
    std::uint8_t reserved192[400];
};

static_assert(sizeof(MInstrumentParams) == 592);
static_assert(offsetof(MInstrumentParams, streamBufferLength) == 0);
static_assert(offsetof(MInstrumentParams, requestedStreamBufferLength) == 4);
static_assert(offsetof(MInstrumentParams, stream16Bit) == 8);
static_assert(offsetof(MInstrumentParams, requestedStream16Bit) == 12);
static_assert(offsetof(MInstrumentParams, streamingEnabled) == 16);
static_assert(offsetof(MInstrumentParams, requestedStreamingEnabled) == 20);
static_assert(offsetof(MInstrumentParams, voiceCount) == 24);
static_assert(offsetof(MInstrumentParams, requestedVoiceCount) == 28);
static_assert(offsetof(MInstrumentParams, interpolationMode) == 32);
static_assert(offsetof(MInstrumentParams, velocityCurve) == 36);
static_assert(offsetof(MInstrumentParams, voiceMode) == 40);
static_assert(offsetof(MInstrumentParams, glideTime) == 44);
static_assert(offsetof(MInstrumentParams, volume) == 48);
static_assert(offsetof(MInstrumentParams, pan) == 52);
static_assert(offsetof(MInstrumentParams, lfoShape) == 56);
static_assert(offsetof(MInstrumentParams, lfoTarget) == 60);
static_assert(offsetof(MInstrumentParams, modSource) == 64);
static_assert(offsetof(MInstrumentParams, lfoRate) == 68);
static_assert(offsetof(MInstrumentParams, lfoDepth) == 72);
static_assert(offsetof(MInstrumentParams, reverbSend) == 76);
static_assert(offsetof(MInstrumentParams, velocityFloorDb) == 80);
static_assert(offsetof(MInstrumentParams, velocityCeilingDb) == 84);
static_assert(offsetof(MInstrumentParams, reserved88) == 88);
static_assert(offsetof(MInstrumentParams, filterType) == 92);
static_assert(offsetof(MInstrumentParams, filterCutoff) == 96);
static_assert(offsetof(MInstrumentParams, themeColour) == 100);
static_assert(offsetof(MInstrumentParams, outputClip) == 104);
static_assert(offsetof(MInstrumentParams, distortionEnabled) == 108);
static_assert(offsetof(MInstrumentParams, distortionDrive) == 112);
static_assert(offsetof(MInstrumentParams, distortionGain) == 116);
static_assert(offsetof(MInstrumentParams, distortionMix) == 120);
static_assert(offsetof(MInstrumentParams, fixedVelocity) == 124);
static_assert(offsetof(MInstrumentParams, cabinetEnabled) == 128);
static_assert(offsetof(MInstrumentParams, delaySyncRight) == 132);
static_assert(offsetof(MInstrumentParams, delayEnabled) == 136);
static_assert(offsetof(MInstrumentParams, delayTime) == 140);
static_assert(offsetof(MInstrumentParams, delaySyncLeft) == 144);
static_assert(offsetof(MInstrumentParams, delayFeedback) == 148);
static_assert(offsetof(MInstrumentParams, delayMix) == 152);
static_assert(offsetof(MInstrumentParams, chorusEnabled) == 156);
static_assert(offsetof(MInstrumentParams, chorusFrequency) == 160);
static_assert(offsetof(MInstrumentParams, chorusMod) == 164);
static_assert(offsetof(MInstrumentParams, chorusMix) == 168);
static_assert(offsetof(MInstrumentParams, reverbEnabled) == 172);
static_assert(offsetof(MInstrumentParams, reverbSize) == 176);
static_assert(offsetof(MInstrumentParams, reverbDamping) == 180);
static_assert(offsetof(MInstrumentParams, reverbWidth) == 184);
static_assert(offsetof(MInstrumentParams, reverbMix) == 188);
static_assert(offsetof(MInstrumentParams, reserved192) == 192);
