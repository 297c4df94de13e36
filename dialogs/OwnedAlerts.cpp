/*
 * Keeps each alert under a fresh id; its dismissal callback erases that id, which deletes the
 * alert once the answer arrives from the message loop.
 */
#include "dialogs/OwnedAlerts.h"

#include "dialogs/PromptWindow.h"

void OwnedAlerts::show(const juce::String& title, const juce::String& message)
{
    const int id = nextId++;
    auto alert = std::make_unique<ModelessAlert>(title, message, [this, id] { alerts.erase(id); });
    alert->show();
    alerts.emplace(id, std::move(alert));
}

void OwnedAlerts::bringToFront()
{
    for (auto& [id, alert] : alerts)
        raisePrompt(*alert);
}
