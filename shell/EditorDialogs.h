#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The editor's popup menus and file choosers. All are asynchronous: the answer comes later on the
// message thread. They belong to the editor and close with it; none enters the framework's modal state
// but the menus, which plug-in wrappers dismiss themselves as the editor closes. The editor owns the
// production form; tests put in their own. Message thread.
class EditorDialogs
{
public:
    virtual ~EditorDialogs() = default;

    // Shows the menu at the mouse. `done` gets the chosen item's id, or 0 when the menu was dismissed.
    virtual void showMenu(juce::PopupMenu menu, std::function<void(int)> done) = 0;

    // Asks for one existing file matching `pattern` or, with `folders`, for a folder, starting in
    // `startFolder` (none when it is juce::File()). `done` gets the choice, or juce::File() when the
    // user cancelled. Destroying the dialogs closes an open chooser without calling `done`.
    virtual void choose(const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                        bool folders, std::function<void(const juce::File&)> done) = 0;
};

// The framework's asynchronous popup menu, and a chooser window of the plug-in's own
// (ModelessFileChooser).
std::unique_ptr<EditorDialogs> makeFrameworkEditorDialogs();
