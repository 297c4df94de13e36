#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The output peaks the editor's meters show: slot c (0..31) is the highest magnitude output channel c
// has reached since the slots were last cleared, slot 32 that of any even channel (left sides), slot
// 33 that of any odd channel (right sides). Each slot is read and written whole as a relaxed atomic.
constexpr int meterChannelSlots = 32;
constexpr int meterEvenSlot = meterChannelSlots;
constexpr int meterOddSlot = meterChannelSlots + 1;
using MeterPeaks = std::array<float, meterChannelSlots + 2>;

// Audio thread: raises the slots to the magnitudes of the buffer's channels over the whole block.
// Channels from 32 on have no slot of their own and raise only the two summary slots. Slots are never
// lowered here.
void raiseMeterPeaks(MeterPeaks& peaks, const juce::AudioBuffer<float>& buffer);
// Any thread: sets every slot to 0.
void clearMeterPeaks(MeterPeaks& peaks);
