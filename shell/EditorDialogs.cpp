#include "shell/EditorDialogs.h"

namespace
{
class FrameworkEditorDialogs final : public EditorDialogs
{
public:
    void showMenu(juce::PopupMenu menu, std::function<void(int)> done) override
    {
        menu.showMenuAsync(juce::PopupMenu::Options(), std::move(done));
    }

    void choose(const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                bool folders, std::function<void(const juce::File&)> done) override
    {
        // One chooser at a time: a new one replaces (and closes) an open one.
        chooser = std::make_unique<juce::FileChooser>(title, startFolder, pattern, true);
        const int flags =
            juce::FileBrowserComponent::openMode | (folders ? juce::FileBrowserComponent::canSelectDirectories
                                                            : juce::FileBrowserComponent::canSelectFiles);
        chooser->launchAsync(flags, [callback = std::move(done)](const juce::FileChooser& finished)
                             { callback(finished.getResult()); });
    }

private:
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace

std::unique_ptr<EditorDialogs> makeFrameworkEditorDialogs()
{
    return std::make_unique<FrameworkEditorDialogs>();
}
