#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The two dialogs of the instrument library: the missing-sample folder chooser and the failed-load
// alert. Both are asynchronous. The processor owns the production form; tests put in their own.
class LibraryDialogs
{
public:
    virtual ~LibraryDialogs() = default;

    // Message thread. Asks the user for a folder. `done` runs later on the message thread with the
    // picked folder, or juce::File() when the user cancelled. Destroying the dialogs object closes an
    // open chooser without calling `done`.
    virtual void chooseSampleFolder(const juce::String& title, const juce::File& startFolder,
                                    std::function<void(const juce::File&)> done) = 0;

    // Message thread. Shows an alert without icon with one "OK" button and returns at once.
    virtual void showLoadFailure(const juce::String& title, const juce::String& message) = 0;
};

// The framework's asynchronous chooser (native where the platform has one) and alert window. Without a
// display the chooser answers "cancelled" and the alert is not shown.
std::unique_ptr<LibraryDialogs> makeFrameworkLibraryDialogs();
