#include "dialogs/OwnedChooser.h"

void OwnedChooser::open(const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                        ModelessFileChooser::Pick pick, std::function<void(const juce::File&)> done)
{
    chooser = std::make_unique<ModelessFileChooser>(title, startFolder, pattern, pick,
                                                    [this, callback = std::move(done)](const juce::File& chosen)
                                                    {
                                                        chooser.reset();
                                                        callback(chosen);
                                                    });
    chooser->show();
}

void OwnedChooser::cancel()
{
    if (chooser != nullptr)
        chooser->closeButtonPressed();
}
