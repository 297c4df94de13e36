/*
 * Builds the host's parameter groups from the control table: the instrument knobs, one subgroup
 * per effect holding its on switch and its amount knobs, and ten numbered subgroups that each hold
 * the same seven group knobs. Each parameter takes its name, label, range and default from the
 * table row of its code. Instrument and effect parameters are bound to a field of the instrument's
 * parameter block, while group parameters carry a group index instead.
 */
#include "plugin/ParameterTree.h"

#include "controls/ControlTable.h"
#include "plugin/CTQR.h"
#include "plugin/CTQRBoolParameter.h"
#include "plugin/CTQRGroupParameter.h"
#include "plugin/CTQRParameter.h"

#include <memory>

namespace
{
using Group = juce::AudioProcessorParameterGroup;

constexpr int numGroupSubgroups = 10;

std::unique_ptr<Group> makeGroup(const juce::String& id, const juce::String& name)
{
    // "-" is the separator JUCE puts between group names when it builds a parameter's group path.
    return std::make_unique<Group>(id, name, "-");
}

std::unique_ptr<CTQRParameter> instrumentParameter(CTQR& owner, int code)
{
    const auto& row = *controlTable::valueRow(code);
    return std::make_unique<CTQRParameter>(owner, code, row.host.name, row.host.label, row.host.minimum,
                                           row.host.maximum, row.host.defaultValue,
                                           &(owner.instrument.params.*row.target.instrumentFloat));
}

std::unique_ptr<Group> instrumentGroup(CTQR& owner)
{
    auto group = makeGroup("instrument", "Instrument Parameters");
    for (const int code : {knobCode::volume, knobCode::pan, knobCode::glideTime, knobCode::filterCutoff,
                           knobCode::lfoRate, knobCode::lfoDepth})
        group->addChild(instrumentParameter(owner, code));
    return group;
}

struct EffectUnit
{
    const char* id;
    const char* name;
    int switchCode;
    // Units with three amounts leave the fourth as zero, which effectsGroup skips.
    int amountCodes[4];
};

std::unique_ptr<Group> effectsGroup(CTQR& owner)
{
    static const EffectUnit units[] = {
        {"dist",
         "Distortion Parameters",
         buttonCode::distortion,
         {knobCode::distortionDrive, knobCode::distortionGain, knobCode::distortionMix}},
        {"delay",
         "Delay Parameters",
         buttonCode::delay,
         {knobCode::delayTime, knobCode::delayFeedback, knobCode::delayMix}},
        {"chorus",
         "Chorus Parameters",
         buttonCode::chorus,
         {knobCode::chorusMod, knobCode::chorusFrequency, knobCode::chorusMix}},
        {"reverb",
         "Reverb Parameters",
         buttonCode::reverb,
         {knobCode::reverbSize, knobCode::reverbDamping, knobCode::reverbWidth, knobCode::reverbMix}},
    };

    auto& block = owner.instrument.params;
    auto group = makeGroup("fxs", "Effect Parameters");
    for (const auto& unit : units)
    {
        auto subgroup = makeGroup(unit.id, unit.name);
        const auto& effectSwitch = *controlTable::switchRow(unit.switchCode);
        subgroup->addChild(std::make_unique<CTQRBoolParameter>(
            owner, unit.switchCode, effectSwitch.hostName, false, &(block.*effectSwitch.instrumentField)));
        for (const int code : unit.amountCodes)
            if (code != 0)
                subgroup->addChild(instrumentParameter(owner, code));
        group->addChild(std::move(subgroup));
    }
    return group;
}

std::unique_ptr<Group> groupsGroup(CTQR& owner)
{
    static const int codes[] = {knobCode::groupVolume, knobCode::groupPan,   knobCode::groupTune,
                                knobCode::groupAttack, knobCode::groupDecay, knobCode::groupSustain,
                                knobCode::groupRelease};

    auto group = makeGroup("groups", "Group Parameters");
    for (int k = 0; k < numGroupSubgroups; ++k)
    {
        // For k = 2 the subgroup id is "Group 3 ", which also prefixes the name of each parameter
        // in that subgroup.
        const juce::String subgroupId = "Group " + juce::String(k + 1) + " ";
        auto subgroup = makeGroup(subgroupId, subgroupId + " Parameters");
        for (const int code : codes)
        {
            const auto& host = controlTable::valueRow(code)->host;
            // `k` is the zero-based group index the parameter addresses, while the name counts
            // from 1.
            subgroup->addChild(std::make_unique<CTQRGroupParameter>(owner, code, subgroupId + host.name,
                                                                    host.label, host.minimum, host.maximum,
                                                                    host.defaultValue, k));
        }
        group->addChild(std::move(subgroup));
    }
    return group;
}
} // namespace

void addHostParameters(CTQR& processor)
{
    // The order of these calls sets the order in which the groups appear in the host's list.
    processor.addParameterGroup(instrumentGroup(processor));
    processor.addParameterGroup(effectsGroup(processor));
    processor.addParameterGroup(groupsGroup(processor));
}
