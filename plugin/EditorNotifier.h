#pragma once

#include <atomic>
#include <optional>

// What the editor has been asked to show since it last looked.
struct EditorNotices
{
    // Reload every control from the engine.
    bool refresh = false;
    // The newest loading progress, 0..1, when one was reported.
    std::optional<float> progress;
};

// Carries control refreshes and loading progress to the editor without ever posting to the message
// thread: a notice only sets atomics, which the editor's own timer takes on the message thread.
// Requests merge (the newest progress wins), and without an attached editor a notice does nothing.
class EditorNotifier
{
public:
    // Message thread: the editor attaches in its constructor and detaches first thing in its
    // destructor. Both drop whatever was pending.
    void attachEditor();
    void detachEditor();
    // Any thread.
    bool hasEditor() const { return attached.load(std::memory_order_acquire); }

    // Any thread, the audio thread included: wait-free, allocates nothing.
    void requestRefresh();
    void postProgress(float fraction);

    // Message thread (the editor's timer): what was asked since the last take.
    EditorNotices takePending();

private:
    void clearPending();

    std::atomic<bool> attached{false};
    std::atomic<bool> refreshPending{false};
    std::atomic<bool> progressPending{false};
    std::atomic<float> progress{0.0f};
};
