#pragma once

#include "dialogs/AnswerOnce.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A window that asks for one existing file or folder, made of the framework's file browser, and that
// stays out of the framework's modal state (see ModelessAlert for why). Its answer, the chosen file or
// juce::File() when the user cancelled or closed the window, goes to `done` once, afterwards from the
// message loop, so that `done` may delete the chooser. Deleting the chooser closes it without calling
// `done`. Message thread.
class ModelessFileChooser final : public juce::DocumentWindow, private juce::FileBrowserListener
{
public:
    enum class Pick
    {
        file,
        folder
    };

    // `pattern` filters the files offered (folders are always shown to move through); `startFolder`
    // is where the browser opens (the user's home folder when it is juce::File()).
    ModelessFileChooser(const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                        Pick pick, std::function<void(const juce::File&)> done);
    ~ModelessFileChooser() override;

    // Puts the chooser on the desktop, centred on the screen, in front and kept above other programs'
    // windows; like ModelessAlert, it does not take the X input focus itself.
    void show();

    // The window manager's close and the window's own close button: the user cancelled.
    void closeButtonPressed() override;
    // Shown without taking the keyboard focus (see show).
    void visibilityChanged() override {}

private:
    class Content;

    void answer(const juce::File& file);

    void selectionChanged() override;
    void fileClicked(const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked(const juce::File&) override;
    void browserRootChanged(const juce::File&) override {}

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    std::unique_ptr<Content> content;
    juce::File chosen;
    AnswerOnce answered;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModelessFileChooser)
};
