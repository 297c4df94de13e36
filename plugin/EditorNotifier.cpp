#include "plugin/EditorNotifier.h"

#include "plugin/EditorBridge.h"

void EditorNotifier::requestRefresh()
{
    refreshPending.store(true, std::memory_order_release);
    triggerAsyncUpdate();
}

void EditorNotifier::postProgress(float fraction)
{
    progress.store(fraction, std::memory_order_relaxed);
    progressPending.store(true, std::memory_order_release);
    triggerAsyncUpdate();
}

void EditorNotifier::handleAsyncUpdate()
{
    const bool refresh = refreshPending.exchange(false, std::memory_order_acq_rel);
    const bool showProgress = progressPending.exchange(false, std::memory_order_acq_rel);
    auto* bridge = dynamic_cast<EditorBridge*>(processor.getActiveEditor());
    if (bridge == nullptr)
        return;
    if (showProgress)
        bridge->postLoadingProgress(progress.load(std::memory_order_relaxed));
    if (refresh)
        bridge->refreshControls();
}
