#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The two dialogs of the instrument library: the missing-sample folder chooser and the failed-load
// alert. Both belong to the loads, not to the editor: they stay up while the editor opens and closes,
// until the user answers or the processor (which owns them) goes. Both are asynchronous. The processor
// owns the production form; tests put in their own.
class LibraryDialogs
{
public:
    virtual ~LibraryDialogs() = default;

    // Message thread. Asks the user for a folder. `done` runs later on the message thread with the
    // picked folder, or juce::File() when the user cancelled or the chooser was closed by
    // closeSampleFolderChooser. Destroying the dialogs object closes an open chooser without calling
    // `done`.
    virtual void chooseSampleFolder(const juce::String& title, const juce::File& startFolder,
                                    std::function<void(const juce::File&)> done) = 0;

    // Message thread. Closes an open folder chooser (its load no longer waits for it): its `done` gets
    // juce::File(). Nothing when none is open.
    virtual void closeSampleFolderChooser() = 0;

    // Message thread. Shows an alert without icon with one "OK" button and returns at once.
    virtual void showLoadFailure(const juce::String& title, const juce::String& message) = 0;

    // Message thread. Brings the chooser and the alerts that are up to the front without taking the
    // input focus: an editor has just come on screen, over them or over the host's windows that cover
    // them. Nothing by default.
    virtual void bringToFront() {}
};

// Windows of the plug-in's own that never enter the framework's modal state (see ModelessAlert) and stay
// above the host's windows until answered (see PromptWindow). Without a display the chooser answers
// "cancelled" and the alert is not shown.
std::unique_ptr<LibraryDialogs> makeFrameworkLibraryDialogs();
