// The editor's shell and life cycle: construction and destruction, the empty-list panel, the timers,
// the loading overlay and the player builds the processor asks for.
#include "shell/CTQRGUI.h"

#include "editor/CLoadingComponent.h"
#include "editor/CPlayerGUI.h"
#include "editor/PlayerDefaults.h"
#include "plugin/CTQR.h"

namespace
{
constexpr int panelButtonWidth = 150;
constexpr int panelButtonHeight = 30;
constexpr int panelLabelMargin = 60;

// Shown instead of the player when no instrument file was found; owns its label and button.
class NoInstrumentsPanel final : public juce::Component
{
public:
    NoInstrumentsPanel(int width, int height, std::function<void()> chooseFolder)
    {
        setBounds(0, 0, width, height);
        label.setJustificationType(juce::Justification::centred);
        label.setBounds(0, 0, width, height - panelLabelMargin);
        addAndMakeVisible(label);
        button.onClick = std::move(chooseFolder);
        addAndMakeVisible(button);
        button.centreWithSize(panelButtonWidth, panelButtonHeight);
    }

private:
    juce::Label label{{}, "Cannot find any instruments."};
    juce::TextButton button{"Choose folder..."};
};
} // namespace

CTQRGUI::CTQRGUI(CTQR& owner)
    : juce::AudioProcessorEditor(owner), ownerProcessor(&owner), structureActions(owner.engineStructure),
      dialogs(makeFrameworkEditorDialogs())
{
    owner.getEditorNotifier().attachEditor();
    setSize(playerDefaults::width, playerDefaults::height);

    playerView = std::make_unique<CPlayerGUI>(&owner.instrument, this,
                                              [engineOwner = &owner]() -> std::shared_ptr<void>
                                              {
                                                  auto held = std::make_shared<EngineStructureGuard::Hold>(
                                                      engineOwner->tryHoldEngineStructure());
                                                  return held->owns_lock() ? held : nullptr;
                                              });
    // A build whose layout does not parse keeps the view's size: the first one keeps the editor's.
    playerView->setSize(playerDefaults::width, playerDefaults::height);
    addAndMakeVisible(*playerView);
    if (owner.library.size() == 0)
        makeNoInstrumentsPanel();

    loadingView = std::make_unique<CLoadingComponent>();
    if (owner.isLoading())
        loadingView->showOver(*this);
    else if (owner.currentInstrumentPath.get().isNotEmpty())
        buildPlayer();

    if (!owner.lastLoadSucceeded)
        owner.loadInstrument(-1, owner.currentInstrumentPath.get());

    startTimer(noticeTimerId, noticeIntervalMs);
}

CTQRGUI::~CTQRGUI()
{
    // First, so that nothing is left for this editor from here on.
    ownerProcessor->getEditorMidiMirror().setEnabled(false);
    ownerProcessor->getEditorNotifier().detachEditor();

    loadingView.reset();
    noInstrumentsPanel.reset();
    playerView.reset();
}

void CTQRGUI::makeNoInstrumentsPanel()
{
    noInstrumentsPanel =
        std::make_unique<NoInstrumentsPanel>(getWidth(), getHeight(), [this] { chooseInstrumentFolder(); });
    addAndMakeVisible(*noInstrumentsPanel);
    playerView->setVisible(false);
}

void CTQRGUI::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(backgroundColour));
}

void CTQRGUI::visibilityChanged()
{
    // Host notes are shown only while the editor is visible.
    ownerProcessor->getEditorMidiMirror().setEnabled(isVisible());
}

void CTQRGUI::timerCallback(int timerId)
{
    switch (timerId)
    {
    case meterTimerId:
        updateMeters();
        break;
    case loadingViewTimerId:
        showLoadingViewIfLoading();
        stopTimer(loadingViewTimerId);
        break;
    case noticeTimerId:
        takeNotices();
        break;
    default:
        break;
    }
}

void CTQRGUI::takeNotices()
{
    raiseLoadPromptsOnceShown();
    structureActions.retry();
    const auto notices = ownerProcessor->getEditorNotifier().takePending();
    if (notices.progress.has_value())
        loadingView->progress = static_cast<double>(*notices.progress);
    if (notices.refresh || refreshPending)
        triggerAsyncUpdate();
    if (rebuildPending && !ownerProcessor->isLoading())
        rebuildPlayer();

    ownerProcessor->getEditorMidiMirror().drain(
        [this](const EditorMidiMirror::Event& event)
        { mirrorHostEvent(juce::MidiMessage(event.bytes.data(), event.size)); });
}

void CTQRGUI::raiseLoadPromptsOnceShown()
{
    // A load's alert or sample folder chooser may be up under the host's windows, or come under this
    // editor's: the user who opens the editor is to see it.
    if (loadPromptsRaised || !isShowing())
        return;
    loadPromptsRaised = true;
    ownerProcessor->bringLoadPromptsToFront();
}

void CTQRGUI::setLoadingColour(juce::Colour colour)
{
    loadingView->setLoadingColour(colour);
}

void CTQRGUI::showLoadingView(int delayMilliseconds)
{
    if (delayMilliseconds == 0)
    {
        showLoadingViewIfLoading();
        return;
    }
    stopTimer(loadingViewTimerId);
    startTimer(loadingViewTimerId, delayMilliseconds);
}

void CTQRGUI::showLoadingViewIfLoading()
{
    if (ownerProcessor->isLoading())
        loadingView->showOver(*this);
}

void CTQRGUI::hideLoadingView()
{
    loadingView->hide();
    stopTimer(loadingViewTimerId);
}

void CTQRGUI::rebuildPlayer()
{
    // An editor opened after the load's engine work ended has built that load's player already.
    if (playerView != nullptr && playerBuiltAfterLoads != ownerProcessor->engineStructure.loadsEnded())
        buildPlayer();
}

void CTQRGUI::buildPlayer()
{
    // Read before the build: a load that ends meanwhile is then built once more, never skipped.
    const auto loadsEnded = ownerProcessor->engineStructure.loadsEnded();
    // A load or a state application holds the engine: the build is asked for again once it has let go.
    rebuildPending = !playerView->buildFromLayout();
    if (rebuildPending)
        return;
    playerBuiltAfterLoads = loadsEnded;
    setBounds(0, 0, playerView->getWidth(), playerView->getHeight());
    refreshAllControls();
    setResizable(false, false);
    startTimer(meterTimerId, meterIntervalMs);
    playerView->setVisible(true);
    if (noInstrumentsPanel != nullptr)
        noInstrumentsPanel->setVisible(false);
}

juce::MidiKeyboardState& CTQRGUI::getKeyboardState()
{
    return playerView->keyboardState;
}
