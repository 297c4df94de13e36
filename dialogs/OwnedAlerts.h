#pragma once

#include "dialogs/ModelessAlert.h"

#include <map>
#include <memory>

// The alerts one owner has on screen: each goes when the user dismisses it, and every one still up
// goes with the owner. The alerts call back into their owner, which therefore stays where it is made:
// neither copied nor moved. Message thread.
class OwnedAlerts
{
public:
    OwnedAlerts() = default;

    // Shows a one-button alert without icon and returns at once.
    void show(const juce::String& title, const juce::String& message);

    // Brings every alert that is up to the front without taking the input focus.
    void bringToFront();

private:
    std::map<int, std::unique_ptr<ModelessAlert>> alerts;
    int nextId = 0;

    JUCE_DECLARE_NON_COPYABLE(OwnedAlerts)
    JUCE_DECLARE_NON_MOVEABLE(OwnedAlerts)
};
