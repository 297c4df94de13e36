/*
 * Builds a file or folder chooser from a wildcard filter, the framework's file browser, and a
 * content component that holds a heading, the browser and Open and Cancel buttons. The browser
 * reports selection changes here so that Open is enabled only for a valid file. Open, Cancel, the
 * close button and a double click all end in answer. It records the file, hides the window and
 * gives the AnswerOnce, whose delivery later passes the recorded file to `done`.
 */
#include "dialogs/ModelessFileChooser.h"

#include "dialogs/PromptWindow.h"

namespace
{
constexpr int defaultWidth = 600;
constexpr int defaultHeight = 500;
constexpr int buttonHeight = 26;

int browserFlags(ModelessFileChooser::Pick pick)
{
    return juce::FileBrowserComponent::openMode | (pick == ModelessFileChooser::Pick::folder
                                                       ? juce::FileBrowserComponent::canSelectDirectories
                                                       : juce::FileBrowserComponent::canSelectFiles);
}

juce::File startingPoint(const juce::File& startFolder)
{
    return startFolder == juce::File() ? juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                       : startFolder;
}
} // namespace

// The title as a heading, the browser, and the buttons under it.
class ModelessFileChooser::Content final : public juce::Component
{
public:
    Content(const juce::String& title, juce::FileBrowserComponent& fileBrowser) : heading(title), browser(fileBrowser)
    {
        addAndMakeVisible(browser);
        addAndMakeVisible(okButton);
        okButton.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
        addAndMakeVisible(cancelButton);
        cancelButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(findColour(juce::AlertWindow::backgroundColourId));
        text.draw(g, getLocalBounds().reduced(6).removeFromTop(static_cast<int>(text.getHeight())).toFloat());
    }

    void resized() override
    {
        auto area = getLocalBounds();
        // The heading is laid out first, for the width less 6 pixels on each side, so that the
        // browser can start below its height plus 10 pixels.
        text.createLayout(getLookAndFeel().createFileChooserHeaderText(heading, {}),
                          static_cast<float>(getWidth()) - 12.0f);
        area.removeFromTop(juce::roundToInt(text.getHeight()) + 10);
        // The browser takes everything but a bottom strip of buttonHeight plus 20 pixels; after
        // the 10-pixel inset, the buttons get exactly buttonHeight.
        browser.setBounds(area.removeFromTop(area.getHeight() - buttonHeight - 20));
        auto buttons = area.reduced(16, 10);
        okButton.changeWidthToFitText(buttonHeight);
        // Open sits at the right, 16 pixels wider than its text, then comes a 16-pixel gap, then
        // Cancel.
        okButton.setBounds(buttons.removeFromRight(okButton.getWidth() + 16));
        buttons.removeFromRight(16);
        cancelButton.changeWidthToFitText(buttonHeight);
        cancelButton.setBounds(buttons.removeFromRight(cancelButton.getWidth()));
    }

    juce::TextButton okButton{"Open"};
    juce::TextButton cancelButton{"Cancel"};

private:
    juce::String heading;
    juce::FileBrowserComponent& browser;
    juce::TextLayout text;
};

// Members are built in declaration order: the filter before the browser that points to it, and the
// browser before the content that refers to it.
ModelessFileChooser::ModelessFileChooser(const juce::String& title, const juce::File& startFolder,
                                         const juce::String& pattern, Pick pick,
                                         std::function<void(const juce::File&)> done)
    : juce::DocumentWindow(title, juce::Colours::lightgrey, juce::DocumentWindow::closeButton, false),
      filter(pick == Pick::file ? pattern : juce::String(), "*", "files"),
      browser(browserFlags(pick), startingPoint(startFolder), &filter, nullptr),
      content(std::make_unique<Content>(title, browser)),
      answered([this, done = std::move(done)]
               {
                   // Copied first, because `done` may delete the chooser and `chosen` with it.
                   const auto file = chosen;
                   done(file);
               })
{
    setUsingNativeTitleBar(true);
    setResizable(true, false);
    setResizeLimits(300, 300, 1200, 1000);
    content->okButton.setButtonText(browser.getActionVerb());
    content->okButton.onClick = [this] { answer(browser.getSelectedFile(0)); };
    content->cancelButton.onClick = [this] { answer({}); };
    browser.addListener(this);
    // Not owned: the unique_ptr holds the content, so the window must not delete it.
    setContentNonOwned(content.get(), false);
    // Sets Open's enabled state for the starting selection.
    selectionChanged();
}

ModelessFileChooser::~ModelessFileChooser()
{
    // Detached here because the members, content among them, are destroyed before the
    // DocumentWindow base that shows it.
    browser.removeListener(this);
    clearContentComponent();
}

void ModelessFileChooser::show()
{
    showPrompt(*this, defaultWidth, defaultHeight);
}

void ModelessFileChooser::closeButtonPressed()
{
    answer({});
}

void ModelessFileChooser::selectionChanged()
{
    content->okButton.setEnabled(browser.currentFileIsValid());
}

void ModelessFileChooser::fileDoubleClicked(const juce::File&)
{
    selectionChanged();
    content->okButton.triggerClick();
}

void ModelessFileChooser::answer(const juce::File& file)
{
    // Only the first answer counts.
    if (!answered.give())
        return;
    // Recorded now and read only when the delivery runs.
    chosen = file;
    setVisible(false);
}
