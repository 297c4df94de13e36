#pragma once

#include "dialogs/ModelessFileChooser.h"

#include <functional>
#include <memory>

// The one chooser an owner has up: a new one replaces (and closes) it, it goes once it has answered,
// and it goes with the owner without answering. Message thread.
class OwnedChooser
{
public:
    // Shows a chooser (see ModelessFileChooser) and returns at once; `done` gets its answer.
    void open(const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
              ModelessFileChooser::Pick pick, std::function<void(const juce::File&)> done);

    // An open chooser answers as if the user cancelled. Nothing when none is open.
    void cancel();

private:
    std::unique_ptr<ModelessFileChooser> chooser;
};
