#include "shell/EditorDialogs.h"

#include "editor/ModelessFileChooser.h"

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
        chooser = std::make_unique<ModelessFileChooser>(
            title, startFolder, pattern, folders ? ModelessFileChooser::Pick::folder : ModelessFileChooser::Pick::file,
            [this, callback = std::move(done)](const juce::File& chosen)
            {
                chooser.reset();
                callback(chosen);
            });
        chooser->show();
    }

private:
    std::unique_ptr<ModelessFileChooser> chooser;
};
} // namespace

std::unique_ptr<EditorDialogs> makeFrameworkEditorDialogs()
{
    return std::make_unique<FrameworkEditorDialogs>();
}
