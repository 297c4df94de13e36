#pragma once

#include "editor/PlayerDefaults.h"
#include "editor/PlayerViewListener.h"
#include "editor/RFaderDelegate.h"
#include "plugin/EditorBridge.h"
#include "shell/EngineStructureActions.h"
#include "shell/EditorDialogs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CTQR;
class CLoadingComponent;
class CPlayerGUI;
class MGroup;
class RFader;

// The plug-in's editor: a shell around the player view, the empty-list panel and the loading overlay.
// It listens to every control of the player and binds each to an engine setting, an action or a MIDI
// message by its control code. Message thread, all of it.
//
// Other threads never touch the editor: the processor owns what they share with it (the notices of
// EditorNotifier, the host MIDI of EditorMidiMirror). The editor attaches to both when it is made and
// detaches first thing in its destructor, and its own timer takes what they hold.
class CTQRGUI : public juce::AudioProcessorEditor,
                public juce::MidiKeyboardState::Listener,
                public juce::Slider::Listener,
                public juce::Button::Listener,
                public juce::ComboBox::Listener,
                public juce::AsyncUpdater,
                public RFaderDelegate,
                public juce::MessageListener,
                public juce::MultiTimer,
                public EditorBridge,
                public PlayerViewListener
{
public:
    // Timer ids.
    static constexpr int meterTimerId = 1;       // 50 ms, from the first player build on
    static constexpr int loadingViewTimerId = 2; // one-shot, the delayed loading overlay
    static constexpr int noticeTimerId = 3;      // the editor's whole life: notices and host MIDI
    static constexpr int meterIntervalMs = 50;
    static constexpr int noticeIntervalMs = 20;
    static constexpr juce::uint32 backgroundColour = playerDefaults::neutralGrey;

    explicit CTQRGUI(CTQR& processor);
    ~CTQRGUI() override;

    // juce::Component
    void paint(juce::Graphics& g) override;
    void visibilityChanged() override;
    // Mouse events of the editor's own area and of every label of the player.
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

    // juce::MultiTimer
    void timerCallback(int timerId) override;

    // PlayerViewListener: the editor itself listens to every control of its player.
    juce::MouseListener& labelMouseListener() override { return *this; }
    juce::MidiKeyboardState::Listener& keyboardListener() override { return *this; }
    juce::Slider::Listener& knobListener() override { return *this; }
    juce::ComboBox::Listener& comboBoxListener() override { return *this; }
    juce::Button::Listener& buttonListener() override { return *this; }
    RFaderDelegate& faderDelegate() override { return *this; }

    // EditorBridge: what the processor asks while instruments load.
    void setLoadingColour(juce::Colour colour) override;
    void showLoadingView(int delayMilliseconds) override;
    void hideLoadingView() override;
    void rebuildPlayer() override;

    // Menus and choosers (button codes 1, 2 and 3; the label with code 1; the "Choose folder..." button).
    void showInstrumentMenu();
    void showGroupMenu();
    void chooseInstrumentFile();
    void chooseInstrumentFolder();
    void openInstrumentFile();

    // Control values (CTQRGUIControlValues.cpp). What reads or writes groups runs with the engine
    // structure held: the refreshes take it, the user's changes go through `structureActions`.
    // The groups a mask selects, in group order; when it selects none, the current group alone (which
    // may be null).
    std::vector<MGroup*> getControlGroups(const juce::String& mask) const;
    MGroup* getFirstControlGroup(const juce::String& mask) const;
    // What a knob or fader with `code` shows for the engine's value: 0..1 for the bound fields, 0 for
    // every other code (and for a group code without a group).
    double getControlValue(const MGroup* group, const juce::var& code) const;
    // Writes a knob's or fader's value into the field of `code` (for group codes, into each group) and
    // recomputes what depends on it; controller codes queue a controller event.
    void setControlValue(const std::vector<MGroup*>& groups, const juce::var& code, double value);
    // The value a knob returns to on a double click; -1 for none.
    static double getControlDefaultValue(const juce::var& code);
    void refreshKnobsAndFaders();
    void refreshComboBoxes();
    void refreshButtons();
    void refreshInstrumentNameLabels();
    void refreshGroupLabels();
    // Every control from the engine, after the user's kept actions; false, leaving them as they are,
    // when another thread holds the engine structure. The five refreshes above run with it held.
    bool refreshAllControls();
    void handleAsyncUpdate() override;
    void updateMeters();

    // Control actions (CTQRGUIControlActions.cpp).
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* comboBox) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void faderValueChanged(RFader* fader, bool final) override;
    void handleNoteOn(juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber,
                      float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber,
                       float velocity) override;
    void handleMessage(const juce::Message& message) override;
    // With the engine structure held: makes the group at `index` the only active group and the
    // current one; nothing for an index out of range.
    void selectGroup(int index);
    // Posts a note-button message holding `message` to this editor.
    void postNoteButtonMessage(const juce::MidiMessage& message);

    // The player view's keyboard state.
    juce::MidiKeyboardState& getKeyboardState();

    CPlayerGUI* getPlayerView() const { return playerView.get(); }
    CLoadingComponent* getLoadingView() const { return loadingView.get(); }
    juce::Component* getNoInstrumentsPanel() const { return noInstrumentsPanel.get(); }

    // Replaces the menus and choosers (tests).
    void setDialogs(std::unique_ptr<EditorDialogs> replacement) { dialogs = std::move(replacement); }

private:
    void buildPlayer();
    void makeNoInstrumentsPanel();
    void showLoadingViewIfLoading();
    void takeNotices();
    // Once the editor is on screen: brings the load's prompts that are up to the front.
    void raiseLoadPromptsOnceShown();
    // Shows a host note, controller or bend event on the keyboards, note buttons and knobs.
    void mirrorHostEvent(const juce::MidiMessage& message);
    // Shows a note, controller or bend on the note buttons and knobs.
    void reflectOnControls(const juce::MidiMessage& message);
    // Passes a note to the keyboard state only to show it: the editor does not queue it again.
    void showOnKeyboards(const juce::MidiMessage& message);
    void playNoteButton(juce::Button& button, int note, bool down);
    void writeGroupSwitch(int code, const std::vector<MGroup*>& groups, bool on);
    // A knob's or fader's new value: group codes through `structureActions`, others at once.
    void applyControlValue(const juce::Component& control, double value);
    juce::PopupMenu makeGroupMenu() const;

    CTQR* const ownerProcessor;
    // The user's changes to the engine's groups and voices; the notice timer carries out those kept
    // while another thread held the engine structure.
    EngineStructureActions structureActions;
    std::unique_ptr<CPlayerGUI> playerView;
    std::unique_ptr<CLoadingComponent> loadingView;
    std::unique_ptr<juce::Component> noInstrumentsPanel;
    std::unique_ptr<EditorDialogs> dialogs;
    // A build or a refresh that found the engine held by a load or a state application, asked again
    // by the notice timer.
    bool rebuildPending = false;
    bool refreshPending = false;
    // How many loads had ended when the player was last built (EngineStructureGuard::loadsEnded).
    std::optional<std::uint64_t> playerBuiltAfterLoads;
    // True while the editor itself feeds the keyboard state (host notes, note buttons).
    bool showingOnKeyboards = false;
    bool loadPromptsRaised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CTQRGUI)
};
