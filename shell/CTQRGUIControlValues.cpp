// The value side of the controls: which engine field each control code shows, how a knob or fader
// position maps to it and back, the refresh of every control from the engine, and the meters.
#include "shell/CTQRGUI.h"

#include "editor/CPlayerGUI.h"
#include "editor/skindata/GroupMask.h"
#include "engine/MGroup.h"
#include "engine/RelaxedAccess.h"
#include "plugin/CTQR.h"
#include "shell/ControlBindings.h"
#include "shell/ControlCode.h"
#include "shell/EngineText.h"

#include <cmath>
#include <cstdint>

// Picks the groups the mask selects among the engine's groups. When the mask is empty or selects
// nothing, it falls back to the current group, so the vector is never empty. That one fallback
// entry is null when there is no current group.
std::vector<MGroup*> CTQRGUI::getControlGroups(const juce::String& mask) const
{
    const MInstrument& engine = ownerProcessor->instrument;
    std::vector<MGroup*> groups;
    if (mask.isNotEmpty())
        for (const int index : groupMask::selectedGroups(mask, engine.getNumGroups()))
            groups.push_back(engine.getGroup(index));
    if (groups.empty())
        groups.push_back(engine.getCurrentGroup());
    return groups;
}

// front() is defined because getControlGroups never returns an empty vector; the group it gives
// may still be null.
MGroup* CTQRGUI::getFirstControlGroup(const juce::String& mask) const
{
    return getControlGroups(mask).front();
}

namespace
{
// Null for a text code, for no code, and for an integer code that has no value row.
const controlTable::Value* valueRowOf(const juce::var& code)
{
    const auto c = controlCode::integerOf(code);
    return c.has_value() ? controlTable::valueRow(*c) : nullptr;
}
} // namespace

// A code without a value row shows 0.0.
double CTQRGUI::getControlValue(const MGroup* group, const juce::var& code) const
{
    const auto* row = valueRowOf(code);
    return row != nullptr ? controlBinding::positionOf(*row, ownerProcessor->instrument, group) : 0.0;
}

// Non-finite positions are dropped, as are text codes and missing codes.
void CTQRGUI::setControlValue(const std::vector<MGroup*>& groups, const juce::var& code, double value)
{
    const auto c = controlCode::integerOf(code);
    if (!c.has_value() || !std::isfinite(value))
        return;
    MInstrument& engine = ownerProcessor->instrument;

    // Controller codes skip the table and become a MIDI control change (status 0xB0) whose
    // controller number is the code minus firstController. The position is scaled to 0..127 and
    // rounded, so 0.5 gives lround(63.5) = 64.
    if (knobCode::isController(*c))
    {
        engine.queueMidiEvent(0xB0, 0, static_cast<std::uint8_t>(*c - knobCode::firstController),
                              static_cast<std::uint8_t>(std::lround(value * 127.0)), -1);
        return;
    }
    // An integer code with no value row writes nothing.
    if (const auto* row = controlTable::valueRow(*c))
        controlBinding::write(*row, engine, groups, value);
}

double CTQRGUI::getControlDefaultValue(const juce::var& code)
{
    const auto* row = valueRowOf(code);
    return row != nullptr ? row->knobDefault : controlTable::noKnobDefault;
}

// Controller knobs read back the engine's controller value over 127 (64 gives about 0.504) and
// keep no double-click default. Every other knob and fader shows the value of the first group of
// its mask.
void CTQRGUI::refreshKnobsAndFaders()
{
    const MInstrument& engine = ownerProcessor->instrument;
    for (auto* knob : playerView->knobs)
    {
        const juce::var code = controlCode::of(*knob);
        const auto c = controlCode::integerOf(code);
        // The skew is only set when the row asks for one other than 1.0, so knobs without a row
        // keep their own.
        if (const auto* row = valueRowOf(code); row != nullptr && row->skew != 1.0)
            knob->setSkewFactor(row->skew, false);
        if (c.has_value() && knobCode::isController(*c))
        {
            knob->setValue(engine.getControllerValue(*c - knobCode::firstController) / 127.0,
                           juce::dontSendNotification);
            continue;
        }
        knob->setValue(getControlValue(getFirstControlGroup(controlCode::groupMaskOf(*knob)), code),
                       juce::dontSendNotification);
        // A negative default turns the alt double-click return off; a default of 0 or more turns
        // it on with that value.
        const double knobDefault = getControlDefaultValue(code);
        knob->setDoubleClickReturnValue(knobDefault >= 0.0, knobDefault >= 0.0 ? knobDefault : 0.0,
                                        juce::ModifierKeys::altModifier);
    }
    for (auto* fader : playerView->faders)
    {
        const auto value = static_cast<float>(
            getControlValue(getFirstControlGroup(controlCode::groupMaskOf(*fader)), controlCode::of(*fader)));
        // The fader is set only when its value differs from the engine's.
        if (value != fader->getValue())
            fader->setValue(value, false, false);
    }
}

// Only codes with a choice row are refreshed. The group is looked up only for a row with a group
// field; the field's integer becomes the selected item index.
void CTQRGUI::refreshComboBoxes()
{
    MInstrumentParams& params = ownerProcessor->instrument.params;
    for (auto* comboBox : playerView->comboBoxes)
    {
        const auto c = controlCode::integerOf(controlCode::of(*comboBox));
        const auto* row = c.has_value() ? controlTable::choiceRow(*c) : nullptr;
        if (row == nullptr)
            continue;
        MGroup* group =
            row->groupField != nullptr ? getFirstControlGroup(controlCode::groupMaskOf(*comboBox)) : nullptr;
        if (const std::int32_t* field = controlBinding::fieldOf(*row, params, group))
            comboBox->setSelectedItemIndex(relaxedLoad(*field), juce::dontSendNotification);
    }
}

// A switch row with an instrument field reads the engine's settings block. Group switch rows and
// the groupActive code read the first group of the mask. Every other code, and a missing group,
// leaves the button as it is.
void CTQRGUI::refreshButtons()
{
    MInstrument& engine = ownerProcessor->instrument;
    for (auto* button : playerView->buttons)
    {
        const auto c = controlCode::integerOf(controlCode::of(*button));
        if (!c.has_value())
            continue;
        const auto* row = controlTable::switchRow(*c);
        if (row != nullptr && row->instrumentField != nullptr)
        {
            button->setToggleState(relaxedLoad(engine.params.*row->instrumentField) != 0,
                                   juce::dontSendNotification);
            continue;
        }
        // Release trigger, mute and membership of the first group of the mask.
        if (row == nullptr && *c != buttonCode::groupActive)
            continue;
        MGroup* group = getFirstControlGroup(controlCode::groupMaskOf(*button));
        if (group == nullptr)
            continue;
        const bool on =
            row != nullptr ? relaxedLoad(group->params.*row->groupField) != 0 : engine.isGroupActive(group);
        button->setToggleState(on, juce::dontSendNotification);
    }
}

void CTQRGUI::refreshInstrumentNameLabels()
{
    const auto name = latin1Text(ownerProcessor->instrument.instrumentName);
    for (auto* label : playerView->labels)
        if (controlCode::integerOf(controlCode::of(*label)) == labelCode::instrumentName)
            label->setText(name, juce::dontSendNotification);
}

void CTQRGUI::refreshGroupLabels()
{
    MInstrument& engine = ownerProcessor->instrument;
    for (auto* label : playerView->labels)
    {
        const auto c = controlCode::integerOf(controlCode::of(*label));
        // With no current group, group 0 is made current first. The second check still covers an
        // engine where that leaves none, such as one with no groups.
        if (c == labelCode::currentGroup)
        {
            if (engine.getCurrentGroup() == nullptr)
                engine.setCurrentGroupIndex(0);
            if (const MGroup* current = engine.getCurrentGroup())
                label->setText(latin1Text(current->name), juce::dontSendNotification);
        }
        else if (c == labelCode::activeGroups)
        {
            // Each active group's name is followed by a space, so groups "A" and "B" give "A B ".
            std::string names;
            for (int i = 0; i < engine.getNumGroups(); ++i)
                if (MGroup* group = engine.getGroup(i); engine.isGroupActive(group))
                    names += group->name + " ";
            label->setText(utf8Text(names), juce::dontSendNotification);
        }
    }
}

// Returns false only when another holder has the structure. It then sets refreshPending and leaves
// every control untouched. The structure stays held for the whole refresh, until the function
// returns.
bool CTQRGUI::refreshAllControls()
{
    if (playerView == nullptr)
        return true;
    const auto structure = ownerProcessor->tryHoldEngineStructure();
    refreshPending = !structure.owns_lock();
    if (refreshPending)
        return false;
    // What the user changed meanwhile is shown, not overwritten.
    structureActions.runKeptHeld();
    refreshKnobsAndFaders();
    refreshComboBoxes();
    refreshButtons();
    refreshInstrumentNameLabels();
    refreshGroupLabels();
    return true;
}

void CTQRGUI::handleAsyncUpdate()
{
    // A refresh asked for during a load is dropped: the build after the load shows everything.
    if (ownerProcessor->isLoading())
    {
        refreshPending = false;
        return;
    }
    // The result is not used here; a refresh that could not get the structure leaves
    // refreshPending set.
    refreshAllControls();
}

void CTQRGUI::updateMeters()
{
    auto& peaks = ownerProcessor->meterPeaks;
    for (auto* meter : playerView->meters)
    {
        const auto c = controlCode::integerOf(controlCode::of(*meter));
        // The meter's slot is its code minus firstSlot. Text codes and slots outside meterPeaks
        // show 0.
        const int slot = c.has_value() ? *c - meterCode::firstSlot : -1;
        const bool hasSlot = slot >= 0 && slot < static_cast<int>(peaks.size());
        meter->raiseLevelLinear(hasSlot ? relaxedLoad(peaks[static_cast<std::size_t>(slot)]) : 0.0f);
    }
    // The peaks are cleared after each pass, so every call shows only the peaks since the previous
    // one.
    ownerProcessor->clearMeterPeaks();
}
