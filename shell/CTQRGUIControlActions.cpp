// The action side of the controls: buttons, combo boxes, knobs and faders acting on the engine and the
// processor, the on-screen keyboard and note buttons playing notes, and the host's notes, controllers
// and pitch bend shown on the player.
#include "shell/CTQRGUI.h"

#include "editor/CPlayerGUI.h"
#include "editor/skindata/WebLink.h"
#include "engine/MGroup.h"
#include "engine/MVoice.h"
#include "engine/RelaxedAccess.h"
#include "plugin/CTQR.h"
#include "shell/CNoteButtonMessage.h"
#include "shell/ControlBindings.h"
#include "shell/ControlCode.h"

#include <algorithm>
#include <cstdint>

namespace
{
// Velocity of every note a note button plays, in both the engine event and the displayed message;
// releases send velocity 0.
constexpr std::uint8_t noteButtonVelocity = 100;
// While the editor sets a note button's state to show a note, the button carries this name, so that the
// change is not taken for a press.
constexpr const char* reflectingName = "reflecting";
// Button property that playNoteButton sets to whether the button's last note was a press;
// buttonStateChanged sends a release only while it is true.
constexpr const char* wasDownProperty = "wasDown";

void openWebLink(const juce::String& address)
{
    if (address.isNotEmpty())
        webLink::open(address);
}
} // namespace

// String codes open links. Integer codes first take the fixed button actions, then the
// instrument-wide switches, written at once. Last come the actions that walk groups or voices,
// which go through structureActions.
void CTQRGUI::buttonClicked(juce::Button* button)
{
    const juce::var code = controlCode::of(*button);
    // A string code is a web address; an empty one opens nothing.
    if (code.isString())
    {
        openWebLink(code.toString());
        return;
    }
    // A code that is neither a string nor an integer leaves the click without effect.
    const auto c = controlCode::integerOf(code);
    if (!c.has_value())
        return;

    MInstrument& engine = ownerProcessor->instrument;
    switch (*c)
    {
    case buttonCode::website:
        openWebLink(playerView->website);
        return;
    case buttonCode::nextInstrument:
    case buttonCode::previousInstrument:
        ownerProcessor->loadInstrument(
            ownerProcessor->getCurrentInstrumentIndex() + (*c == buttonCode::nextInstrument ? 1 : -1), {});
        return;
    case buttonCode::instrumentMenu:
        showInstrumentMenu();
        return;
    case buttonCode::groupMenu:
        showGroupMenu();
        return;
    case buttonCode::loadInstrument:
        chooseInstrumentFile();
        return;
    case buttonCode::note: // momentary note buttons play in buttonStateChanged
        // Toggling note buttons play here on channel 0: a note on when the click left the button
        // on, a note off otherwise. A note number outside 0..127 plays nothing.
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

    // Instrument-wide switches write their field at once, without holding the structure; a
    // non-toggleable button with such a code does nothing.
    if (const auto* row = controlTable::switchRow(*c); row != nullptr && row->instrumentField != nullptr)
    {
        if (button->isToggleable())
        {
            relaxedStore(engine.params.*row->instrumentField, button->getToggleState() ? 1 : 0);
            engine.updateParams();
        }
        return;
    }

    // Panic, group stepping and group switches walk the engine's voices and groups, which a load
    // rebuilds: they run with the engine structure held.
    switch (*c)
    {
    case buttonCode::panic:
        structureActions.run(
            [&engine]
            {
                // Re-reads getNumVoices on each pass and kills only the voices that are active.
                for (int i = 0; i < engine.getNumVoices(); ++i)
                    if (MVoice* voice = engine.getVoice(i); voice->isActive())
                        voice->kill();
            });
        break;
    case buttonCode::nextGroup:
    case buttonCode::previousGroup:
        // The step is fixed at click time. selectGroup ignores an index out of range, so Previous
        // on group 0 (index -1), or Next on the last group, changes nothing.
        structureActions.run([this, &engine, step = *c == buttonCode::nextGroup ? 1 : -1]
                             { selectGroup(engine.getCurrentGroupIndex() + step); });
        break;
    case buttonCode::releaseTrigger:
    case buttonCode::mute:
    case buttonCode::groupActive:
        // Code, mask and toggle state are copied at click time. A run kept while another thread
        // holds the structure is carried out later by the notice timer, when the button may have
        // changed.
        structureActions.run(
            [this, code = *c, mask = controlCode::groupMaskOf(*button), on = button->getToggleState()]
            { writeGroupSwitch(code, getControlGroups(mask), on); });
        break;
    default:
        break;
    }
}

void CTQRGUI::writeGroupSwitch(int code, const std::vector<MGroup*>& groups, bool on)
{
    MInstrument& engine = ownerProcessor->instrument;
    // Release trigger and mute are flags of the group; membership is the engine's active list.
    const auto* row = controlTable::switchRow(code);
    for (MGroup* group : groups)
    {
        // getControlGroups returns a single null group when no group is current; that entry is
        // skipped.
        if (group == nullptr)
            continue;
        // A code without a switch row changes the group's membership instead of a flag.
        if (row != nullptr)
            relaxedStore(group->params.*row->groupField, on ? 1 : 0);
        else if (on)
            engine.activateGroup(group);
        else
            engine.deactivateGroup(group);
    }
}

void CTQRGUI::buttonStateChanged(juce::Button* button)
{
    // Only momentary note buttons play here. They do not play while reflectOnControls sets the
    // state under reflectingName, which would echo a shown note back into the engine.
    if (controlCode::integerOf(controlCode::of(*button)) != buttonCode::note ||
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

void CTQRGUI::playNoteButton(juce::Button& button, int note, bool down)
{
    const auto noteByte = static_cast<std::uint8_t>(note);
    ownerProcessor->instrument.queueMidiEvent(down ? 0x90 : 0x80, 0, noteByte, down ? noteButtonVelocity : 0,
                                              -1);
    // The engine gets channel 0, and the displayed message uses JUCE's 1-based channel 1, which is
    // the same channel.
    const auto message = down ? juce::MidiMessage::noteOn(1, note, noteButtonVelocity)
                              : juce::MidiMessage::noteOff(1, note, static_cast<std::uint8_t>(0));
    if (!playerView->keyboards.isEmpty())
        showOnKeyboards(message);
    button.getProperties().set(wasDownProperty, down);
    // Posted rather than applied now, so every note button with this number shows the note on a
    // later message-thread pass.
    postNoteButtonMessage(message);
}

void CTQRGUI::comboBoxChanged(juce::ComboBox* comboBox)
{
    const auto c = controlCode::integerOf(controlCode::of(*comboBox));
    const int index = comboBox->getSelectedItemIndex();
    const auto* row = c.has_value() ? controlTable::choiceRow(*c) : nullptr;
    // getSelectedItemIndex is -1 when nothing is selected; such a change is ignored, as is a code
    // without a choice row.
    if (row == nullptr || index < 0)
        return;

    MInstrument& engine = ownerProcessor->instrument;
    if (row->instrumentField != nullptr)
    {
        relaxedStore(engine.params.*row->instrumentField, static_cast<std::int32_t>(index));
        if (row->recomputesEngine)
            engine.updateParams();
        return;
    }

    // Group choices are capped at the row's highest index: with highestIndex 3, item 5 writes 3.
    // The value is computed now and copied into the run, which may be carried out later.
    const std::int32_t value = std::min(static_cast<std::int32_t>(index), row->highestIndex);
    structureActions.run(
        [this, &engine, row, mask = controlCode::groupMaskOf(*comboBox), value]
        {
            for (MGroup* group : getControlGroups(mask))
                if (auto* field = controlBinding::fieldOf(*row, engine.params, group))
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
    const auto c = controlCode::integerOf(code);
    const auto* row = c.has_value() ? controlTable::valueRow(*c) : nullptr;
    // Codes with no value row, or with a non-group target, are written at once with an empty group
    // list; only group floats take the structure hold.
    if (row == nullptr || row->target.kind != controlTable::Target::Kind::groupFloat)
    {
        // Instrument settings and controllers: no group is touched.
        setControlValue({}, code, value);
        return;
    }
    structureActions.run([this, code, mask = controlCode::groupMaskOf(control), value]
                         { setControlValue(getControlGroups(mask), code, value); });
}

void CTQRGUI::handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    // Skips notes the editor itself feeds to the keyboard state, and notes the keyboard state
    // reports off the message thread.
    if (showingOnKeyboards || !juce::MessageManager::existsAndIsCurrentThread())
        return;
    // JUCE channels are 1-based and the engine's are 0-based, and velocity 0..1 scales to 0..127.
    // Channel 1 at full velocity therefore queues channel 0 with velocity 127.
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
    // The keyboard state calls its listeners during processNextMidiEvent. The flag, restored on
    // return, stops handleNoteOn and handleNoteOff from queueing the shown note.
    const juce::ScopedValueSetter<bool> showing(showingOnKeyboards, true);
    playerView->keyboardState.processNextMidiEvent(message);
}

void CTQRGUI::postNoteButtonMessage(const juce::MidiMessage& message)
{
    postMessage(new CNoteButtonMessage(message));
}

void CTQRGUI::handleMessage(const juce::Message& message)
{
    if (const auto* noteButtonMessage = dynamic_cast<const CNoteButtonMessage*>(&message))
        reflectOnControls(noteButtonMessage->midiMessage);
}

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
    // The high nibble is the message kind and the channel is ignored, so 0x93 and 0x90 both give
    // 9. Missing data bytes read as 0.
    const int status = bytes[0] >> 4;
    const int data1 = message.getRawDataSize() > 1 ? bytes[1] : 0;
    const int data2 = message.getRawDataSize() > 2 ? bytes[2] : 0;

    if (status == 0x8 || status == 0x9)
        for (auto* button : playerView->buttons)
        {
            if (controlCode::integerOf(controlCode::of(*button)) != buttonCode::note ||
                static_cast<int>(button->getProperties()[controlProperty::noteNumber]) != data1)
                continue;
            button->setName(reflectingName);
            // A note on with velocity 0 is shown as a release, as MIDI treats it.
            button->setState(status == 0x9 && data2 != 0 ? juce::Button::buttonDown
                                                         : juce::Button::buttonNormal);
            button->setName({});
        }

    for (auto* knob : playerView->knobs)
    {
        const auto c = controlCode::integerOf(controlCode::of(*knob));
        if (!c.has_value())
            continue;
        // A knob whose code is firstController + n follows controller n, scaled to 0..1. With n =
        // 7, a value of 127 sets 1.0 and 64 sets about 0.504.
        if (*c >= knobCode::firstController && status == 0xB && *c - knobCode::firstController == data1)
            knob->setValue(data2 / 127.0, juce::dontSendNotification);
        else if (status == 0xE && *c == knobCode::pitchBend)
            knob->setValue(static_cast<float>(data2 * 128 + data1) / 16383.0f, juce::dontSendNotification);
    }
}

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
