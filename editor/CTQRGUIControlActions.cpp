// The action side of the controls: buttons, combo boxes, knobs and faders acting on the engine and the
// processor, the on-screen keyboard and note buttons playing notes, and the host's notes, controllers
// and pitch bend shown on the player.
#include "editor/CTQRGUI.h"

#include "editor/CNoteButtonMessage.h"
#include "editor/CPlayerGUI.h"
#include "editor/ControlBindings.h"
#include "editor/ControlCode.h"
#include "editor/skindata/WebLink.h"
#include "engine/MGroup.h"
#include "engine/MVoice.h"
#include "engine/RelaxedAccess.h"
#include "plugin/CTQR.h"

#include <cstdint>

namespace
{
// The code of note buttons; their note comes from the button's note-number property.
constexpr int noteButtonCode = 10;
constexpr std::uint8_t noteButtonVelocity = 100;
constexpr int highestOutputBusIndex = 15;
// While the editor sets a note button's state to show a note, the button carries this name, so that the
// change is not taken for a press.
constexpr const char* reflectingName = "reflecting";
// Records that a momentary note button last sent a note-on, so a release sends note-off only after
// a press.
constexpr const char* wasDownProperty = "wasDown";

void openWebLink(const juce::String& address)
{
    if (address.isNotEmpty())
        webLink::open(address);
}
} // namespace

// A string control code is a web address opened as is; an integer code picks the action, and codes
// with no action fall through to the effect switches and then to the structure actions.
void CTQRGUI::buttonClicked(juce::Button* button)
{
    const juce::var code = controlCode::of(*button);
    if (code.isString())
    {
        openWebLink(code.toString());
        return;
    }
    const auto c = controlCode::integerOf(code);
    if (!c.has_value())
        return;

    MInstrument& engine = ownerProcessor->instrument;
    switch (*c)
    {
    case 11: // the player's website
        openWebLink(playerView->website);
        return;
    case 5: // next instrument
    case 4: // previous instrument
        ownerProcessor->loadInstrument(ownerProcessor->getCurrentInstrumentIndex() + (*c == 5 ? 1 : -1), {});
        return;
    case 1: // the menus and the "Load Instrument" chooser
        showInstrumentMenu();
        return;
    case 2:
        showGroupMenu();
        return;
    case 3:
        chooseInstrumentFile();
        return;
    case noteButtonCode: // momentary note buttons play in buttonStateChanged
        // Toggling note buttons send note-on or note-off from their new toggle state, on channel
        // byte 0 at velocity 100; notes outside 0 to 127 send nothing.
        if (button->getClickingTogglesState())
        {
            const int note = button->getProperties()[controlProperty::noteNumber];
            const bool on = button->getToggleState();
            if (note >= 0 && note <= 127)
                engine.queueMidiEvent(on ? 0x90 : 0x80, 0, static_cast<std::uint8_t>(note),
                                      on ? noteButtonVelocity : 0, -1);
        }
        return;
    default:
        break;
    }

    // Once an effect-switch field matches, the code stops here: only toggleable buttons write 1 or
    // 0 and ask the engine to recompute its parameters.
    if (auto* field = controlBinding::effectSwitchField(engine.params, *c))
    {
        if (button->isToggleable())
        {
            relaxedStore(*field, button->getToggleState() ? 1 : 0);
            engine.updateParams();
        }
        return;
    }

    // Panic, group stepping and group switches walk the engine's voices and groups, which a load
    // rebuilds: they run with the engine structure held.
    switch (*c)
    {
    case 9: // panic
        // Walks all voices and kills the active ones.
        structureActions.run(
            [&engine]
            {
                for (int i = 0; i < engine.getNumVoices(); ++i)
                    if (MVoice* voice = engine.getVoice(i); voice->isActive())
                        voice->kill();
            });
        break;
    case 7: // next and previous group
    case 6:
        structureActions.run([this, &engine, step = *c == 7 ? 1 : -1]
                             { selectGroup(engine.getCurrentGroupIndex() + step); });
        break;
    case 100: // release trigger, mute and membership of the mask's groups
    case 101:
    case 102:
        // Mask, code and toggle state are captured by value when the button is clicked.
        structureActions.run(
            [this, code = *c, mask = controlCode::groupMaskOf(*button), on = button->getToggleState()]
            { writeGroupSwitch(code, getControlGroups(mask), on); });
        break;
    default:
        break;
    }
}

// Code 100 sets each group's release-trigger flag, 101 its mute flag, and any other code activates
// or deactivates the group; null entries are skipped and no parameter recompute follows.
void CTQRGUI::writeGroupSwitch(int code, const std::vector<MGroup*>& groups, bool on)
{
    MInstrument& engine = ownerProcessor->instrument;
    for (MGroup* group : groups)
    {
        if (group == nullptr)
            continue;
        if (code == 100)
            relaxedStore(group->params.releaseTrigger, on ? 1 : 0);
        else if (code == 101)
            relaxedStore(group->params.muted, on ? 1 : 0);
        else if (on)
            engine.activateGroup(group);
        else
            engine.deactivateGroup(group);
    }
}

// Plays momentary note buttons: a press sends note-on, and any later state other than pressed
// sends note-off only if the last recorded event was a note-on, so hovering alone sends nothing.
void CTQRGUI::buttonStateChanged(juce::Button* button)
{
    if (controlCode::integerOf(controlCode::of(*button)) != noteButtonCode ||
        button->getClickingTogglesState() || button->getName() == reflectingName)
        return;
    const int note = button->getProperties()[controlProperty::noteNumber];
    if (note < 1 || note > 127)
        return;
    if (button->getState() == juce::Button::buttonDown)
        playNoteButton(*button, note, true);
    else if (static_cast<bool>(button->getProperties()[wasDownProperty]))
        playNoteButton(*button, note, false);
}

// Queues the note to the engine, echoes it on the on-screen keyboards without queuing it again,
// records the press, and posts the message so note buttons for that note are updated later on the
// message thread.
void CTQRGUI::playNoteButton(juce::Button& button, int note, bool down)
{
    const auto noteByte = static_cast<std::uint8_t>(note);
    ownerProcessor->instrument.queueMidiEvent(down ? 0x90 : 0x80, 0, noteByte, down ? noteButtonVelocity : 0,
                                              -1);
    const auto message = down ? juce::MidiMessage::noteOn(1, note, noteButtonVelocity)
                              : juce::MidiMessage::noteOff(1, note, static_cast<std::uint8_t>(0));
    if (!playerView->keyboards.isEmpty())
        showOnKeyboards(message);
    button.getProperties().set(wasDownProperty, down);
    postNoteButtonMessage(message);
}

// Nothing selected gives index -1 and is ignored; instrument-level codes store the item index in
// the engine's field and recompute only where the binding asks for it.
void CTQRGUI::comboBoxChanged(juce::ComboBox* comboBox)
{
    const auto c = controlCode::integerOf(controlCode::of(*comboBox));
    const int index = comboBox->getSelectedItemIndex();
    if (!c.has_value() || index < 0)
        return;

    MInstrument& engine = ownerProcessor->instrument;
    if (!controlBinding::isGroupComboBoxCode(*c))
    {
        if (auto* field = controlBinding::comboBoxField(engine.params, nullptr, *c))
        {
            relaxedStore(*field, static_cast<std::int32_t>(index));
            if (controlBinding::comboBoxWriteRecomputes(*c))
                engine.updateParams();
        }
        return;
    }

    // Code 102 holds the index to output buses 0 to 15: item 20 stores 15.
    const std::int32_t value = *c == 102 ? juce::jmin(index, highestOutputBusIndex) : index;
    // The same value goes to every group the control's mask names; no recompute follows.
    structureActions.run(
        [this, &engine, code = *c, mask = controlCode::groupMaskOf(*comboBox), value]
        {
            for (MGroup* group : getControlGroups(mask))
                if (auto* field = controlBinding::comboBoxField(engine.params, group, code))
                    relaxedStore(*field, value);
        });
}

void CTQRGUI::sliderValueChanged(juce::Slider* slider)
{
    applyControlValue(*slider, slider->getValue());
}

void CTQRGUI::sliderDragEnded(juce::Slider*) {}

void CTQRGUI::faderValueChanged(RFader* fader, bool)
{
    applyControlValue(*fader, static_cast<double>(fader->getValue()));
}

void CTQRGUI::applyControlValue(const juce::Component& control, double value)
{
    const juce::var code = controlCode::of(control);
    if (const auto c = controlCode::integerOf(code); !c.has_value() || !controlBinding::isGroupKnobCode(*c))
    {
        // Instrument settings and controllers: no group is touched.
        setControlValue({}, code, value);
        return;
    }
    // Group knobs run under the engine-structure hold, with the groups of the control's mask
    // looked up inside the action.
    structureActions.run([this, code, mask = controlCode::groupMaskOf(control), value]
                         { setControlValue(getControlGroups(mask), code, value); });
}

void CTQRGUI::handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    // Events this editor pushes into the keyboard state itself, and events fed from any thread
    // other than the message thread, are not queued, so each note reaches the engine once.
    if (showingOnKeyboards || !juce::MessageManager::existsAndIsCurrentThread())
        return;
    // The keyboard's 1-based channel becomes a 0-based byte and its 0-to-1 velocity is scaled and
    // truncated: 0.5 gives 63.
    ownerProcessor->instrument.queueMidiEvent(0x90, static_cast<std::uint8_t>(midiChannel - 1),
                                              static_cast<std::uint8_t>(midiNoteNumber),
                                              static_cast<std::uint8_t>(velocity * 127.0f), -1);
}

void CTQRGUI::handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float)
{
    if (showingOnKeyboards || !juce::MessageManager::existsAndIsCurrentThread())
        return;
    ownerProcessor->instrument.queueMidiEvent(0x80, static_cast<std::uint8_t>(midiChannel - 1),
                                              static_cast<std::uint8_t>(midiNoteNumber), 0, -1);
}

void CTQRGUI::showOnKeyboards(const juce::MidiMessage& message)
{
    // The flag is set only while the keyboard state calls its listeners, and the setter puts back
    // the old value on return.
    const juce::ScopedValueSetter<bool> showing(showingOnKeyboards, true);
    playerView->keyboardState.processNextMidiEvent(message);
}

void CTQRGUI::postNoteButtonMessage(const juce::MidiMessage& message)
{
    // The message queue takes the message and hands it to handleMessage later on the message
    // thread.
    postMessage(new CNoteButtonMessage(message));
}

void CTQRGUI::handleMessage(const juce::Message& message)
{
    if (const auto* noteButtonMessage = dynamic_cast<const CNoteButtonMessage*>(&message))
        reflectOnControls(noteButtonMessage->midiMessage);
}

// Host notes go through the keyboard state with the guard flag set, so they show without being
// queued back into the engine; note buttons and knobs then follow too.
void CTQRGUI::mirrorHostEvent(const juce::MidiMessage& message)
{
    if (playerView == nullptr)
        return;
    if (message.isNoteOnOrOff())
        showOnKeyboards(message);
    reflectOnControls(message);
}

void CTQRGUI::reflectOnControls(const juce::MidiMessage& message)
{
    if (playerView == nullptr || message.getRawDataSize() < 1)
        return;
    const std::uint8_t* bytes = message.getRawData();
    const int status = bytes[0] >> 4;
    // Missing data bytes read as 0, so a short message never indexes past its end.
    const int data1 = message.getRawDataSize() > 1 ? bytes[1] : 0;
    const int data2 = message.getRawDataSize() > 2 ? bytes[2] : 0;

    // A note-on with velocity 0 shows as released, as MIDI treats it as note-off.
    if (status == 0x8 || status == 0x9)
        for (auto* button : playerView->buttons)
        {
            if (controlCode::integerOf(controlCode::of(*button)) != noteButtonCode ||
                static_cast<int>(button->getProperties()[controlProperty::noteNumber]) != data1)
                continue;
            button->setName(reflectingName);
            button->setState(status == 0x9 && data2 != 0 ? juce::Button::buttonDown
                                                         : juce::Button::buttonNormal);
            button->setName({});
        }

    for (auto* knob : playerView->knobs)
    {
        const auto c = controlCode::integerOf(controlCode::of(*knob));
        if (!c.has_value())
            continue;
        // A knob whose code is firstController plus n follows controller n: value 64 sets it to
        // about 0.504. Code 9 follows pitch bend: data bytes 0 and 64 give 8192 / 16383, about
        // 0.5.
        if (*c >= controlCode::firstController && status == 0xB && *c - controlCode::firstController == data1)
            knob->setValue(data2 / 127.0, juce::dontSendNotification);
        else if (status == 0xE && *c == 9)
            knob->setValue(static_cast<float>(data2 * 128 + data1) / 16383.0f, juce::dontSendNotification);
    }
}

// An index outside the engine's groups does nothing, so stepping past either end stays put;
// otherwise that group becomes the only active one and the current group index.
void CTQRGUI::selectGroup(int index)
{
    MInstrument& engine = ownerProcessor->instrument;
    MGroup* group = index >= 0 && index < engine.getNumGroups() ? engine.getGroup(index) : nullptr;
    if (group == nullptr)
        return;
    engine.deactivateAllGroups();
    engine.activateGroup(group);
    engine.setCurrentGroupIndex(index);
}
