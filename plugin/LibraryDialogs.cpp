#include "plugin/LibraryDialogs.h"

#include "dialogs/OwnedAlerts.h"
#include "dialogs/OwnedChooser.h"

namespace
{
// Without a screen (a headless host) no window can open: JUCE's windows crash when there is no
// display, so the chooser then answers "cancelled" and the alert stays unseen.
bool canShowWindows()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

class FrameworkLibraryDialogs : public LibraryDialogs
{
public:
    void chooseSampleFolder(const juce::String& title, const juce::File& startFolder,
                            std::function<void(const juce::File&)> done) override
    {
        if (!canShowWindows())
        {
            juce::MessageManager::callAsync([callback = std::move(done)] { callback(juce::File()); });
            return;
        }
        // One chooser at a time: the only caller is the single load job, which waits for the answer.
        chooser.open(title, startFolder, "*", ModelessFileChooser::Pick::folder, std::move(done));
    }

    void closeSampleFolderChooser() override
    {
        chooser.cancel();
    }

    void showLoadFailure(const juce::String& title, const juce::String& message) override
    {
        if (canShowWindows())
            alerts.show(title, message);
    }

    void bringToFront() override
    {
        chooser.bringToFront();
        alerts.bringToFront();
    }

private:
    OwnedChooser chooser;
    OwnedAlerts alerts;
};
} // namespace

std::unique_ptr<LibraryDialogs> makeFrameworkLibraryDialogs()
{
    return std::make_unique<FrameworkLibraryDialogs>();
}
