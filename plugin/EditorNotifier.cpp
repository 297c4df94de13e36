/*
 * Notices only set flags, from any thread; the editor's timer takes and clears them.
 */
#include "plugin/EditorNotifier.h"

void EditorNotifier::attachEditor()
{
    // Cleared before attaching, so nothing from an earlier editor shows.
    clearPending();
    attached.store(true, std::memory_order_release);
}

void EditorNotifier::detachEditor()
{
    attached.store(false, std::memory_order_release);
    clearPending();
}

void EditorNotifier::clearPending()
{
    refreshPending.store(false, std::memory_order_relaxed);
    progressPending.store(false, std::memory_order_relaxed);
}

void EditorNotifier::requestRefresh()
{
    if (hasEditor())
        refreshPending.store(true, std::memory_order_release);
}

void EditorNotifier::postProgress(float fraction)
{
    if (!hasEditor())
        return;
    // The fraction is stored before the flag is released, so a take that sees the flag reads this
    // fraction or a newer one.
    progress.store(fraction, std::memory_order_relaxed);
    progressPending.store(true, std::memory_order_release);
}

EditorNotices EditorNotifier::takePending()
{
    EditorNotices notices;
    // Exchanging clears each flag, so each notice is taken only once.
    notices.refresh = refreshPending.exchange(false, std::memory_order_acquire);
    if (progressPending.exchange(false, std::memory_order_acquire))
        notices.progress = progress.load(std::memory_order_relaxed);
    return notices;
}
