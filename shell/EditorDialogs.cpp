/*
 * Sends menus to JUCE's asynchronous popup with default options, which opens at the mouse. File
 * and folder requests go to one chooser owned by the object, which closes with it.
 */
#include "shell/EditorDialogs.h"

#include "dialogs/OwnedChooser.h"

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
        chooser.open(title, startFolder, pattern,
                     folders ? ModelessFileChooser::Pick::folder : ModelessFileChooser::Pick::file, std::move(done));
    }

private:
    OwnedChooser chooser;
};
} // namespace

std::unique_ptr<EditorDialogs> makeFrameworkEditorDialogs()
{
    return std::make_unique<FrameworkEditorDialogs>();
}
