#include "dialogs/OwnedChooser.h"

#include "dialogs/PromptWindow.h"

void OwnedChooser::open(const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                        ModelessFileChooser::Pick pick, std::function<void(const juce::File&)> done)
{
    // The chooser this one replaces answers "nothing picked" first, so that nobody waits for it any
    // more; it stays, hidden, until that answer has gone out.
    cancel();
    const int id = nextId++;
    auto chooser =
        std::make_unique<ModelessFileChooser>(title, startFolder, pattern, pick,
                                              [this, id, callback = std::move(done)](const juce::File& chosen)
                                              {
                                                  choosers.erase(id);
                                                  callback(chosen);
                                              });
    chooser->show();
    choosers.emplace(id, std::move(chooser));
    openId = id;
}

void OwnedChooser::cancel()
{
    if (const auto open = choosers.find(openId); open != choosers.end())
        open->second->closeButtonPressed();
}

void OwnedChooser::bringToFront()
{
    if (const auto open = choosers.find(openId); open != choosers.end())
        raisePrompt(*open->second);
}
