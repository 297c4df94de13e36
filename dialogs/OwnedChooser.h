#pragma once

#include "dialogs/ModelessFileChooser.h"

#include <functional>
#include <map>
#include <memory>

// The one chooser an owner has up: a new one replaces it (the one it replaces answers "nothing picked"
// first), it goes once it has answered, and it goes with the owner without answering. The chooser
// calls back into its owner, which therefore stays where it is made: neither copied nor moved. Message
// thread.
class OwnedChooser
{
public:
    OwnedChooser() = default;

    // Shows a chooser (see ModelessFileChooser) and returns at once; `done` gets its answer.
    void open(const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
              ModelessFileChooser::Pick pick, std::function<void(const juce::File&)> done);

    // An open chooser answers as if the user cancelled. Nothing when none is open.
    void cancel();

    // Brings an open chooser to the front without taking the input focus.
    void bringToFront();

private:
    // The open chooser (openId) and those it replaced that have yet to answer, by id.
    std::map<int, std::unique_ptr<ModelessFileChooser>> choosers;
    int nextId = 0;
    int openId = -1;

    JUCE_DECLARE_NON_COPYABLE(OwnedChooser)
    JUCE_DECLARE_NON_MOVEABLE(OwnedChooser)
};
