#pragma once

#include "dialogs/AnswerOnce.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A one-button alert ("OK", no icon) that stays out of the framework's modal state: a plug-in wrapper
// that finds a modal window keeps its editor alive past the host's close, and opening an editor
// dismisses modal windows. The OK button, Return, Escape and the window manager's close all dismiss it:
// it hides at once, and `dismissed` runs afterwards from the message loop, so that it may delete the
// alert. Deleting the alert closes it without calling `dismissed`. Message thread.
class ModelessAlert final : public juce::AlertWindow
{
public:
    ModelessAlert(const juce::String& title, const juce::String& message, std::function<void()> dismissed);

    // Puts the alert on the desktop, centred on the screen, in front and kept above other programs'
    // windows (see showPrompt). It does not take the X input focus itself: every other program's window
    // that checks its focus would then ask the X server about this window, which may be gone by the
    // time it asks (an error that ends many hosts).
    void show();

    void userTriedToCloseWindow() override;
    // Shown without taking the keyboard focus (see show).
    void visibilityChanged() override {}

private:
    void dismiss();

    AnswerOnce dismissal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModelessAlert)
};
