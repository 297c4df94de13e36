/*
 * Builds the one-button alert and sends every way of closing it through dismiss, which hides the
 * window and gives the AnswerOnce, so that `dismissed` runs later from the message loop.
 */
#include "dialogs/ModelessAlert.h"

#include "dialogs/PromptWindow.h"

ModelessAlert::ModelessAlert(const juce::String& title, const juce::String& message,
                             std::function<void()> dismissed)
    : juce::AlertWindow(title, message, juce::MessageBoxIconType::NoIcon), dismissal(std::move(dismissed))
{
    addButton("OK", 0, juce::KeyPress(juce::KeyPress::escapeKey), juce::KeyPress(juce::KeyPress::returnKey));
    // The framework's buttons end a modal state, which this alert never enters.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            button->onClick = [this] { dismiss(); };
}

void ModelessAlert::show()
{
    // Shown at the size the alert window laid itself out to.
    showPrompt(*this, getWidth(), getHeight());
}

void ModelessAlert::userTriedToCloseWindow()
{
    dismiss();
}

// Only the first dismissal hides the window; a second press or close after it changes nothing.
void ModelessAlert::dismiss()
{
    if (dismissal.give())
        setVisible(false);
}
