// The action side of the player's controls on a real processor: buttons, combo boxes, note buttons and
// the on-screen keyboard, and the host's notes, controllers and pitch bend shown on the player.
#include "editor/CPlayerKeyboard.h"
#include "editor/skindata/WebLink.h"
#include "engine/MGroup.h"
#include "engine/MVoice.h"
#include "tests/shell/EditorTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <future>
#include <thread>

namespace
{
using namespace editor_test;

// Builds one self-closing layout element by pasting the attributes in as written, so
// element("Button", "2=\"9\"") gives <Button 2="9"/>; the attributes must already be quoted and
// escaped.
std::string element(const char* tag, const std::string& attributes)
{
    return std::string("<") + tag + " " + attributes + "/>";
}

// A fixture that drives the editor's controls the way the user would, while the tests check the
// engine that sits behind them.
class ControlActions : public EditorTest
{
protected:
    // Loads an instrument with these controls (each load needs a file of its own) and opens the editor.
    void openWith(const std::string& controls, const std::string& fileName = "Actions.zrk",
                  const std::vector<std::string>& groupNames = {"A", "B", "C"})
    {
        // The assertion returns from openWith before openEditor if the load fails; callers wrap
        // openWith in ASSERT_NO_FATAL_FAILURE so that the test stops there too.
        ASSERT_NO_FATAL_FAILURE(loadInstrument(layoutOf(controls), groupNames, fileName));
        openEditor();
    }

    // Finds the player's button for this code; the mask is passed on to control, and the default
    // is an empty string.
    juce::Button& button(int code, const juce::String& mask = {})
    {
        return control(player().buttons, code, mask);
    }

    // Calls the editor's listener method directly, so the action runs at once on this thread and
    // the button's own state stays as the test left it.
    void click(juce::Button& b) { editor->buttonClicked(&b); }

    // Switches a toggle button as a click would, and tells the editor.
    void toggle(juce::Button& b, bool on)
    {
        // The state is set without notification because a notifying setToggleState would also call
        // buttonClicked, and the editor would then act twice.
        b.setToggleState(on, juce::dontSendNotification);
        click(b);
    }

    // Notes of voices that are active and not yet releasing, in voice order, so notes fading out
    // after a note-off or a panic are not counted.
    std::vector<int> soundingNotes()
    {
        std::vector<int> notes;
        for (int i = 0; i < engine().getNumVoices(); ++i)
        {
            const MVoice* voice = engine().getVoice(i);
            if (voice->isActive() && !voice->isReleasing())
                notes.push_back(static_cast<int>(voice->getNote()));
        }
        return notes;
    }
};

// Panic: the button with code 9 in these layouts.
TEST_F(ControlActions, PanicFastReleasesEveryVoiceAndQueuesNothing)
{
    ASSERT_NO_FATAL_FAILURE(openWith(element("Button", "2=\"9\"")));
    // Controller 64 is the sustain pedal, so both notes are held down by it when the panic comes.
    render({juce::MidiMessage::noteOn(1, 60, 1.0f), juce::MidiMessage::noteOn(1, 64, 1.0f),
            juce::MidiMessage::controllerEvent(1, 64, 127)});
    ASSERT_EQ(activeVoices(), 2);
    click(button(9));
    // Right after the click, each active voice must be releasing and no inactive voice may be
    // marked as releasing.
    for (int i = 0; i < engine().getNumVoices(); ++i)
        EXPECT_EQ(engine().getVoice(i)->isReleasing(), engine().getVoice(i)->isActive()) << i;
    // Forty blocks give the fast release time to end, so every voice is free and the output is
    // silent.
    for (int block = 0; block < 40; ++block)
        render();
    EXPECT_EQ(activeVoices(), 0);
    EXPECT_EQ(buffer.getMagnitude(0, 0, blockSize), 0.0f);
}

// Codes 4 and 5 step to the previous and next instrument in the folder, and codes 6 and 7 step to
// the previous and next group.
TEST_F(ControlActions, StepButtonsMoveThroughInstrumentsAndGroupsWithoutWrappingAround)
{
    const std::string controls = element("Button", "2=\"4\"") + element("Button", "2=\"5\"") +
                                 element("Button", "2=\"6\"") + element("Button", "2=\"7\"");
    // A second instrument file in the folder gives the library two entries, A before B, and the
    // test opens B.
    writeTestInstrument(folder / "A.zrk", layoutOf(controls));
    ASSERT_NO_FATAL_FAILURE(openWith(controls, "B.zrk"));
    const auto a = library_test::pathText(folder / "A.zrk");
    const auto b = library_test::pathText(folder / "B.zrk");

    // Stepping past the end starts no load, which isLoading shows straight after the click.
    click(button(5)); // B is the last entry
    EXPECT_FALSE(processor->isLoading());
    click(button(4));
    // A load finishes asynchronously, so the test pumps until the processor is idle before it
    // reads the path.
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(processor->currentInstrumentPath.get(), a);
    click(button(4)); // A is the first entry
    EXPECT_FALSE(processor->isLoading());
    click(button(5));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(processor->currentInstrumentPath.get(), b);

    // The expected active-group list when only the group at this index is active.
    const auto only = [&](int index) { return std::vector<MGroup*>{engine().getGroup(index)}; };
    click(button(6)); // the first group
    EXPECT_EQ(engine().getCurrentGroupIndex(), 0);
    click(button(7));
    EXPECT_EQ(engine().getCurrentGroupIndex(), 1);
    EXPECT_EQ(engine().getActiveGroups(), only(1));
    // The first click moves from group 1 to group 2; the second finds no later group and stays
    // there.
    click(button(7));
    click(button(7)); // the last group
    EXPECT_EQ(engine().getCurrentGroupIndex(), 2);
    EXPECT_EQ(engine().getActiveGroups(), only(2));
    click(button(6));
    EXPECT_EQ(engine().getActiveGroups(), only(1));
}

// Attribute 9 is a group mask with one bit for each group, where bit 0 is group A: 3 selects A and
// B, 6 selects B and C, and 5 selects A and C.
TEST_F(ControlActions, GroupButtonsAndCombosWriteEveryGroupOfTheirMask)
{
    const std::string controls = element("Button", "2=\"100\" 3=\"1\" 9=\"3\"") +
                                 element("Button", "2=\"101\" 3=\"1\" 9=\"3\"") +
                                 element("Button", "2=\"102\" 3=\"1\" 9=\"6\"") +
                                 element("Combo", "2=\"102\" 9=\"5\"") + element("Combo", "2=\"101\"");
    ASSERT_NO_FATAL_FAILURE(openWith(controls));
    const auto g = [&](int i) -> MGroupParams& { return engine().getGroup(i)->params; };

    toggle(button(100), true);
    toggle(button(101), true);
    EXPECT_EQ(std::vector<int>({g(0).releaseTrigger, g(1).releaseTrigger, g(2).releaseTrigger}),
              std::vector<int>({1, 1, 0}));
    EXPECT_EQ(std::vector<int>({g(0).muted, g(1).muted, g(2).muted}), std::vector<int>({1, 1, 0}));
    toggle(button(101), false);
    EXPECT_EQ(std::vector<int>({g(0).muted, g(1).muted, g(2).muted}), std::vector<int>({0, 0, 0}));

    // Switching on the button with mask 6 activates B and C beside the active A, and switching it
    // off removes only those two.
    toggle(button(102), true);
    EXPECT_EQ(engine().getActiveGroups(),
              (std::vector<MGroup*>{engine().getGroup(0), engine().getGroup(1), engine().getGroup(2)}));
    toggle(button(102), false);
    EXPECT_EQ(engine().getActiveGroups(), std::vector<MGroup*>{engine().getGroup(0)});

    // The bus combo offers 16 items, so index 15 is the last bus and is written to the groups of
    // mask 5.
    auto& bus = control(player().comboBoxes, 102);
    ASSERT_EQ(bus.getNumItems(), 16);
    bus.setSelectedItemIndex(15, juce::sendNotificationSync);
    EXPECT_EQ(std::vector<int>({g(0).outputBus, g(1).outputBus, g(2).outputBus}),
              std::vector<int>({15, 0, 15}));
    // Nothing picked: ignored.
    bus.setSelectedId(0, juce::sendNotificationSync);
    EXPECT_EQ(g(0).outputBus, 15);

    // Without a mask the current group.
    engine().setCurrentGroupIndex(1);
    control(player().comboBoxes, 101).setSelectedItemIndex(2, juce::sendNotificationSync);
    EXPECT_EQ(std::vector<int>({g(0).zonePickMode, g(1).zonePickMode, g(2).zonePickMode}),
              std::vector<int>({0, 2, 0}));
}

// Knob 100 uses mask 1 (A), fader 104 mask 2 (B), combo 101 mask 1 and button 101 mask 4 (C).
// Buttons 9, 7 and 2 are panic, next group and the group menu.
TEST_F(ControlActions, ActionsOnGroupsAndVoicesMadeWhileAnotherThreadHoldsTheEngineTakeEffectOnceItLetsGo)
{
    const std::string controls =
        element("knob", "2=\"100\" 9=\"1\"") + element("fader", "2=\"104\" 9=\"2\"") +
        element("Combo", "2=\"101\" 9=\"1\"") + element("Button", "2=\"101\" 3=\"1\" 9=\"4\"") +
        element("Button", "2=\"9\"") + element("Button", "2=\"7\"") + element("Button", "2=\"2\"") +
        element("knob", "2=\"2\"") + element("Combo", "2=\"3\"");
    ASSERT_NO_FATAL_FAILURE(openWith(controls, "Held.zrk"));
    const auto g = [&](int i) -> MGroupParams& { return engine().getGroup(i)->params; };
    render({juce::MidiMessage::noteOn(1, 60, 1.0f), juce::MidiMessage::noteOn(1, 64, 1.0f)});
    ASSERT_EQ(soundingNotes().size(), 2u);

    // A state save on another thread holds the engine until the test lets it go.
    std::promise<void> held;
    std::promise<void> letGo;
    std::thread stateSave(
        [&]
        {
            // The hold keeps the engine's structure locked until this lambda returns, which
            // happens only after letGo is set.
            const auto structure = processor->engineStructure.hold();
            held.set_value();
            letGo.get_future().wait();
        });
    // The test waits until the other thread really holds the engine, so every action below meets a
    // held engine.
    held.get_future().wait();

    // Instrument settings touch no group: they take effect at once.
    control(player().knobs, 2).setValue(0.0, juce::sendNotificationSync);
    // Knob position 0 maps to -30 dB.
    EXPECT_EQ(engine().params.volume, -30.0f);
    control(player().comboBoxes, 3).setSelectedItemIndex(2, juce::sendNotificationSync);
    EXPECT_EQ(engine().params.voiceMode, 2);

    control(player().knobs, 100).setValue(0.75, juce::sendNotificationSync);
    control(player().faders, 104).setValue(1.0f, true, true);
    control(player().comboBoxes, 101).setSelectedItemIndex(2, juce::sendNotificationSync);
    toggle(button(101), true);
    click(button(9));
    click(button(7));
    click(button(2));
    // takeNotices runs while the engine is still held, so the group actions must still be waiting:
    // group A's volume stays at 0 and both notes still sound.
    takeNotices();
    EXPECT_EQ(g(0).volume, 0.0f) << "carried out while another thread held the engine";
    EXPECT_EQ(soundingNotes().size(), 2u);

    // The hold is let go and the thread joined before the notices are taken, so the waiting
    // actions run in the order the test gave them.
    letGo.set_value();
    stateSave.join();
    takeNotices();
    // Knob position 0.75 on a group volume gives -3 dB.
    EXPECT_NEAR(g(0).volume, -3.0f, 1e-5);
    // Fader 1.0 gives release scale 2.0, and only in group B, the one group in mask 2.
    EXPECT_EQ(std::vector<float>({g(0).releaseScale, g(1).releaseScale}), std::vector<float>({1.0f, 2.0f}));
    EXPECT_EQ(std::vector<int>({g(0).zonePickMode, g(1).zonePickMode}), std::vector<int>({2, 0}));
    EXPECT_EQ(std::vector<int>({g(1).muted, g(2).muted}), std::vector<int>({0, 1}));
    EXPECT_TRUE(soundingNotes().empty());
    EXPECT_EQ(activeVoices(), 2) << "panic fades out, it does not cut off";
    // The step button moved the current group from 0 to 1 before the menu was asked for, which is
    // why B is ticked in the menu.
    EXPECT_EQ(engine().getCurrentGroupIndex(), 1);
    // The menu asked for last comes up once the step before it is done.
    ASSERT_EQ(dialogs->menus.size(), 1u);
    EXPECT_EQ(itemsOf(dialogs->menus[0].menu),
              (std::vector<MenuItem>{{{}, 1, "A", false}, {{}, 2, "B", true}, {{}, 3, "C", false}}));
    // Choosing item id 3, group C, makes group index 2 current.
    dialogs->menus[0].done(3);
    EXPECT_EQ(engine().getCurrentGroupIndex(), 2);

    // Every control shows what the engine holds.
    ASSERT_TRUE(editor->refreshAllControls());
    EXPECT_DOUBLE_EQ(control(player().knobs, 100).getValue(), 0.75);
    EXPECT_EQ(control(player().faders, 104).getValue(), 1.0f);
    EXPECT_EQ(control(player().comboBoxes, 101).getSelectedItemIndex(), 2);
    EXPECT_TRUE(button(101).getToggleState());
    EXPECT_DOUBLE_EQ(control(player().knobs, 2).getValue(), 0.0);
    EXPECT_EQ(control(player().comboBoxes, 3).getSelectedItemIndex(), 2);
}

// A load that replaces the groups must drop the actions that were aimed at the old groups.
TEST_F(ControlActions, ActionsOnGroupsMadeWhileALoadReplacesThemAreDroppedAndTheNewPlayerShowsTheLoadedValues)
{
    const std::string controls = element("knob", "2=\"100\" 9=\"1\"") + element("Button", "2=\"7\"");
    writeTestInstrument(folder / "Next.zrk", layoutOf(controls));
    ASSERT_NO_FATAL_FAILURE(openWith(controls, "First.zrk"));

    std::promise<void> loadHolds;
    // A manual-reset event, so once it is signalled it stays open for any further waits.
    juce::WaitableEvent letGo(true);
    // The hook stops the load before it touches the engine until the test signals, and the
    // 60-second limit keeps a failing test from hanging.
    processor->beforeEngineLoadForTesting = [&](const juce::String&)
    {
        loadHolds.set_value();
        letGo.wait(60000);
    };
    processor->loadInstrument(-1, library_test::pathText(folder / "Next.zrk"));
    loadHolds.get_future().wait();
    // Both actions happen while the load is stopped inside its hook.
    control(player().knobs, 100).setValue(0.75, juce::sendNotificationSync);
    click(button(7));
    letGo.signal();
    ASSERT_TRUE(pumpUntilIdle(*processor));
    takeNotices();

    // The new engine's group A keeps its loaded volume and only group 0 is active, so neither the
    // knob write nor the group step reached it.
    EXPECT_EQ(engine().getGroup(0)->params.volume, 0.0f);
    EXPECT_EQ(engine().getActiveGroups(), std::vector<MGroup*>{engine().getGroup(0)});
    EXPECT_DOUBLE_EQ(control(player().knobs, 100).getValue(),
                     editor->getControlValue(engine().getGroup(0), juce::var(100)));
}

TEST_F(ControlActions, CombosAndEffectSwitchesWriteTheSettingsAndAskForARefreshWhenTheEngineRecomputes)
{
    const std::string controls = element("Combo", "2=\"4\"") + element("Combo", "2=\"5\"") +
                                 element("Combo", "2=\"200\"") + element("Button", "2=\"200\" 3=\"1\"") +
                                 element("Button", "x=\"60\" 2=\"201\"");
    ASSERT_NO_FATAL_FAILURE(openWith(controls));
    auto& p = engine().params;
    // takePending hands over the pending notices and clears them, so each call reports only what
    // came since the last call.
    const auto refreshAsked = [&] { return processor->getEditorNotifier().takePending().refresh; };
    // Clears whatever opening the editor left pending.
    refreshAsked();

    control(player().comboBoxes, 4).setSelectedItemIndex(3, juce::sendNotificationSync);
    EXPECT_EQ(p.lfoShape, 3);
    EXPECT_TRUE(refreshAsked());
    control(player().comboBoxes, 5).setSelectedItemIndex(2, juce::sendNotificationSync);
    EXPECT_EQ(p.lfoTarget, 2);
    // The LFO target is written without asking for a refresh, unlike the shape and the delay sync.
    EXPECT_FALSE(refreshAsked());
    control(player().comboBoxes, 200).setSelectedItemIndex(13, juce::sendNotificationSync);
    EXPECT_EQ(p.delaySyncLeft, 13);
    EXPECT_TRUE(refreshAsked());

    toggle(button(200), true);
    EXPECT_EQ(p.distortionEnabled, 1);
    EXPECT_TRUE(refreshAsked());
    toggle(button(200), false);
    EXPECT_EQ(p.distortionEnabled, 0);
    EXPECT_TRUE(refreshAsked());
    // A switch that cannot be toggled does nothing.
    ASSERT_FALSE(button(201).isToggleable());
    click(button(201));
    EXPECT_EQ(p.delayEnabled, 0);
    EXPECT_FALSE(refreshAsked());
}

TEST_F(ControlActions, WebLinksOpenOnlySafeAddresses)
{
    juce::StringArray opened;
    // Records each address instead of opening it; returning true reports success.
    webLink::setLauncherForTesting(
        [&](const juce::String& address)
        {
            opened.add(address);
            return true;
        });
    // Code 11 opens the player's website, "-5" is a text code, and the third code is a web
    // address.
    const std::string controls = element("Button", "2=\"11\"") + element("Button", "2=\"-5\"") +
                                 element("Button", "2=\"https://example.org/x\"");
    // The Player element is written out here so that it carries a website attribute.
    ASSERT_NO_FATAL_FAILURE(loadInstrument(
        "<Player width=\"300\" height=\"200\" website=\"https://example.org/help\">" + controls + "</Player>",
        {"A"}, "Links.zrk"));
    openEditor();
    for (auto* b : player().buttons)
        click(*b);
    // The real launcher comes back before the expectations run, so a failing expectation cannot
    // leave the recorder in place.
    webLink::setLauncherForTesting({});
    // The website opens; the text code "-5" is no web address and is refused; a web address written as
    // a code reads as the code 0, which does nothing.
    EXPECT_EQ(opened, juce::StringArray({"https://example.org/help"}));
}

// Code 10 is a note button; attribute 10 holds its note number, and 3="1" makes it toggle on
// click.
TEST_F(ControlActions, NoteButtonsPlayTheirNotes)
{
    const std::string controls = element("Button", "2=\"10\" 10=\"60\"") +
                                 element("Button", "x=\"60\" 2=\"10\" 10=\"64\" 3=\"1\"") +
                                 element("Button", "x=\"120\" 2=\"10\" 10=\"200\"");
    ASSERT_NO_FATAL_FAILURE(openWith(controls));

    // Momentary: sounds while held.
    auto& momentary = button(10);
    momentary.setState(juce::Button::buttonDown);
    // The wasDown property marks a press whose note is still sounding, so leaving the down state
    // ends it once.
    EXPECT_TRUE(static_cast<bool>(momentary.getProperties()["wasDown"]));
    render();
    EXPECT_EQ(soundingNotes(), std::vector<int>{60});
    momentary.setState(juce::Button::buttonOver); // hovering after the press ends the note
    EXPECT_FALSE(static_cast<bool>(momentary.getProperties()["wasDown"]));
    render();
    EXPECT_EQ(soundingNotes(), std::vector<int>{});
    momentary.setState(juce::Button::buttonNormal); // nothing more to end
    EXPECT_FALSE(static_cast<bool>(momentary.getProperties()["wasDown"]));

    // Click-toggling: on and off by clicks, velocity 100.
    auto& toggling = *player().buttons[1];
    toggle(toggling, true);
    render();
    EXPECT_EQ(soundingNotes(), std::vector<int>{64});
    toggle(toggling, false);
    render();
    EXPECT_EQ(soundingNotes(), std::vector<int>{});

    // A note number outside 1..127 plays nothing.
    player().buttons[2]->setState(juce::Button::buttonDown);
    player().buttons[2]->setState(juce::Button::buttonNormal);
    render();
    EXPECT_EQ(soundingNotes(), std::vector<int>{});
}

TEST_F(ControlActions, NoteButtonsShowOnTheKeyboardAndTheKeyboardPlays)
{
    // Two note buttons share note 60; attribute 4 gives the keyboard's key range.
    const std::string controls = element("Button", "2=\"10\" 10=\"60\"") +
                                 element("Button", "x=\"60\" 2=\"10\" 10=\"60\"") +
                                 element("keyboard", "y=\"100\" width=\"300\" 4=\"36,95\"");
    ASSERT_NO_FATAL_FAILURE(openWith(controls));
    auto& state = player().keyboardState;

    // A note button lights its key, and the note is played once (not again by the keyboard).
    player().buttons[0]->setState(juce::Button::buttonDown);
    EXPECT_TRUE(state.isNoteOn(1, 60));
    render();
    EXPECT_EQ(soundingNotes(), std::vector<int>{60});
    // Its message shows the note on every note button of that note.
    ASSERT_TRUE(pumpUntil([&] { return player().buttons[1]->getState() == juce::Button::buttonDown; }));
    player().buttons[0]->setState(juce::Button::buttonNormal);
    EXPECT_FALSE(state.isNoteOn(1, 60));
    ASSERT_TRUE(pumpUntil([&] { return player().buttons[1]->getState() == juce::Button::buttonNormal; }));
    render();
    EXPECT_EQ(soundingNotes(), std::vector<int>{});

    // The on-screen keyboard plays on its channel with the velocity it gives.
    state.noteOn(1, 62, 0.5f);
    render();
    EXPECT_EQ(soundingNotes(), std::vector<int>{62});
    state.noteOff(1, 62, 0.0f);
    render();
    EXPECT_EQ(soundingNotes(), std::vector<int>{});
}

TEST_F(ControlActions, HostNotesControllersAndBendAreShownOnThePlayer)
{
    // Buttons show notes 60, 60 (toggling) and 61, knob 207 shows a controller and knob 9 the
    // pitch bend.
    const std::string controls =
        element("Button", "2=\"10\" 10=\"60\"") + element("Button", "x=\"60\" 2=\"10\" 10=\"60\" 3=\"1\"") +
        element("Button", "x=\"120\" 2=\"10\" 10=\"61\"") + element("knob", "2=\"207\"") +
        element("knob", "x=\"60\" 2=\"9\"") + element("keyboard", "y=\"100\" width=\"300\"");
    ASSERT_NO_FATAL_FAILURE(openWith(controls));
    auto& state = player().keyboardState;
    const auto states = [&]
    {
        std::vector<int> result;
        for (auto* b : player().buttons)
            result.push_back(b->getState());
        return result;
    };
    constexpr int down = juce::Button::buttonDown;
    constexpr int normal = juce::Button::buttonNormal;

    render({juce::MidiMessage::noteOn(1, 60, 1.0f)});
    takeNotices();
    // Both buttons for note 60 go down; the button for 61 stays up.
    EXPECT_EQ(states(), std::vector<int>({down, down, normal}));
    EXPECT_TRUE(state.isNoteOn(1, 60));
    EXPECT_EQ(soundingNotes(), std::vector<int>{60}); // shown, not played a second time
    // A host note moves the toggling button's state to down but never switches its toggle on.
    EXPECT_FALSE(player().buttons[1]->getToggleState());

    // A note-on with velocity 0 counts as a note-off.
    render({juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(0))}); // note off as note on
    takeNotices();
    EXPECT_EQ(states(), std::vector<int>({normal, normal, normal}));
    EXPECT_FALSE(state.isNoteOn(1, 60));

    // Controller 7 at 127 and the top pitch-wheel value 16383 both show as 1.0.
    render({juce::MidiMessage::controllerEvent(1, 7, 127), juce::MidiMessage::pitchWheel(1, 16383)});
    takeNotices();
    EXPECT_EQ(control(player().knobs, 207).getValue(), 1.0);
    EXPECT_EQ(control(player().knobs, 9).getValue(), 1.0);
    EXPECT_EQ(engine().getPitchBend(), 0.0f); // the knob shows the bend without writing it
    render({juce::MidiMessage::pitchWheel(1, 0)});
    takeNotices();
    EXPECT_EQ(control(player().knobs, 9).getValue(), 0.0);

    // Nothing is shown from offline rendering, nor while the editor is hidden.
    processor->setNonRealtime(true);
    render({juce::MidiMessage::noteOn(1, 61, 1.0f)});
    takeNotices();
    processor->setNonRealtime(false);
    editor->setVisible(false);
    render({juce::MidiMessage::noteOn(1, 61, 1.0f)});
    editor->setVisible(true);
    takeNotices();
    EXPECT_EQ(states(), std::vector<int>({normal, normal, normal}));
}

TEST_F(ControlActions, TheAudioThreadAllocatesNothingWithAShownEditor)
{
    const std::string controls = element("Button", "2=\"10\" 10=\"60\"") + element("knob", "2=\"201\"") +
                                 element("keyboard", "y=\"100\" width=\"300\"") + element("meter", "2=\"1\"");
    ASSERT_NO_FATAL_FAILURE(openWith(controls));
    // One block first, so any work done once on the first render falls outside the count.
    render();
    long allocations = 0;
    for (int block = 0; block < 4; ++block)
    {
        midi.clear();
        // Events at sample offsets 3, 30, 50 and 200 exercise note, controller and bend handling
        // inside the block; the note rises by one each block.
        midi.addEvent(juce::MidiMessage::noteOn(1, 60 + block, 0.8f), 3);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 90), 30);
        midi.addEvent(juce::MidiMessage::pitchWheel(1, 9000), 50);
        midi.addEvent(juce::MidiMessage::noteOff(1, 60 + block), 200);
        // Only the processBlock call is counted, not the filling of the MIDI buffer.
        const test_support::ScopedAllocationCounter counter;
        processor->processBlock(buffer, midi);
        allocations += counter.allocations();
    }
    EXPECT_EQ(allocations, 0);
    takeNotices(); // the editor shows what was mirrored
    // Controller 1 at 90 shows as 90/127 on knob 201.
    EXPECT_NEAR(control(player().knobs, 201).getValue(), 90.0 / 127.0, 1e-9);
}

} // namespace
