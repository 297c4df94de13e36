#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The loading view's busy indicator: twelve faint petals in a ring, one of which flashes every 75 ms
// and fades out over 500 ms. Message thread.
class CSpinner : public juce::Component, private juce::Timer
{
public:
    static constexpr int tickMilliseconds = 75;
    static constexpr int numPetals = 12;

    CSpinner();
    ~CSpinner() override;

    // The index of the petal that flashed last (1..12; 0 before the first flash).
    int getStep() const { return step; }
    // One flash (also what the timer does).
    void flash();

    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;

    // The rotation of each petal position, in turns (13 entries, the last one a full turn).
    static const std::array<float, numPetals + 1>& angles();

private:
    class ProgressPetal;

    void timerCallback() override { flash(); }
    juce::AffineTransform petalRotation(int index) const;

    float petalWidth = 0.0f;
    float petalHeight = 0.0f;
    float petalX = 0.0f;
    float petalY = 0.0f;
    juce::Path petalPath;
    int step = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CSpinner)
};
