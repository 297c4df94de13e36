#include "plugin/LibraryDialogs.h"

namespace
{
class FrameworkLibraryDialogs : public LibraryDialogs
{
public:
    void chooseSampleFolder(const juce::String& title, const juce::File& startFolder,
                            std::function<void(const juce::File&)> done) override
    {
        // One chooser at a time: the only caller is the single load job, which waits for the answer.
        chooser = std::make_unique<juce::FileChooser>(title, startFolder, "*", true);
        chooser->launchAsync(juce::FileBrowserComponent::openMode |
                                 juce::FileBrowserComponent::canSelectDirectories,
                             [callback = std::move(done)](const juce::FileChooser& finished)
                             { callback(finished.getResult()); });
    }

    void showLoadFailure(const juce::String& title, const juce::String& message) override
    {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, title, message);
    }

private:
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace

std::unique_ptr<LibraryDialogs> makeFrameworkLibraryDialogs()
{
    return std::make_unique<FrameworkLibraryDialogs>();
}
