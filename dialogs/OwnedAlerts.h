#pragma once

#include "dialogs/ModelessAlert.h"

#include <map>
#include <memory>

// The alerts one owner has on screen: each goes when the user dismisses it, and every one still up
// goes with the owner. Message thread.
class OwnedAlerts
{
public:
    // Shows a one-button alert without icon and returns at once.
    void show(const juce::String& title, const juce::String& message);

private:
    std::map<int, std::unique_ptr<ModelessAlert>> alerts;
    int nextId = 0;
};
