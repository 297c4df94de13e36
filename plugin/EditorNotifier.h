#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Carries the engine's notices to the processor's active editor on the message thread: control
// refreshes and loading progress, each merged into one delivery however often it is requested. The
// editor is looked up when the delivery runs; without an editor (or one that does not take these
// notices, see EditorBridge) nothing happens.
class EditorNotifier : private juce::AsyncUpdater
{
public:
    // Message thread.
    explicit EditorNotifier(juce::AudioProcessor& owner) : processor(owner) {}
    // Message thread; a pending delivery is dropped.
    ~EditorNotifier() override { cancelPendingUpdate(); }

    // Any thread.
    void requestRefresh();
    // Any thread (the job thread during a load).
    void postProgress(float fraction);

private:
    void handleAsyncUpdate() override;

    juce::AudioProcessor& processor;
    std::atomic<bool> refreshPending{false};
    std::atomic<bool> progressPending{false};
    std::atomic<float> progress{0.0f};
};
