/*
 * Binds a host float parameter to one float field of a group's record, looking the group up by
 * index at each change. The constructor finds the field from the control code in its own ID and
 * registers with the engine-structure guard only when such a field exists. A host change is handed
 * to that guard, and writeToGroup, run with the structure held, scales the value and recomputes
 * the group's zones.
 */
#include "plugin/CTQRGroupParameter.h"

#include "controls/ControlTable.h"
#include "engine/MGroup.h"
#include "engine/RelaxedAccess.h"
#include "plugin/CTQR.h"

namespace
{
juce::String groupParameterId(int groupIndex, int controlCode)
{
    return juce::String(groupIndex) + " " + juce::String(controlCode);
}

// The control code is the integer value of the ID's last blank-separated token.
int controlCodeOfId(const juce::String& id)
{
    juce::StringArray tokens;
    tokens.addTokens(id, " ", "");
    // For the ID "3 17" the last token gives 17; an ID without tokens gives 0.
    return tokens.isEmpty() ? 0 : tokens[tokens.size() - 1].getIntValue();
}

// The group record's float that the host parameter of `controlCode` drives; null for a code without one.
const controlTable::Value* groupRowOf(int controlCode)
{
    const auto* row = controlTable::valueRow(controlCode);
    const bool drivesGroup = row != nullptr && row->host.name != nullptr &&
                             row->target.kind == controlTable::Target::Kind::groupFloat;
    return drivesGroup ? row : nullptr;
}
} // namespace

// The row comes from paramID, which the base class has already built, since a base is constructed
// before the members.
CTQRGroupParameter::CTQRGroupParameter(CTQR& ownerProcessor, int code, const juce::String& parameterName,
                                       const juce::String& unitLabel, float minimum, float maximum,
                                       float defaultValue, int index)
    : juce::AudioParameterFloat(juce::ParameterID(groupParameterId(index, code), 2), parameterName,
                                juce::NormalisableRange<float>(minimum, maximum, 0.0f, 1.0f), defaultValue,
                                juce::AudioParameterFloatAttributes().withLabel(unitLabel)),
      owner(ownerProcessor), groupIndex(index), row(groupRowOf(controlCodeOfId(paramID)))
{
    if (row != nullptr)
        owner.engineStructure.addGroupParameter(*this);
}

CTQRGroupParameter::~CTQRGroupParameter() = default;

void CTQRGroupParameter::valueChanged(float)
{
    if (row != nullptr)
        owner.engineStructure.changeGroupParameter(*this);
    owner.requestEditorRefresh();
}

void CTQRGroupParameter::writeToGroup()
{
    if (MGroup* group = owner.instrument.getGroup(groupIndex))
    {
        // The host value is scaled into the field's units: 0.5 with a fieldPerHostUnit of 100
        // stores 50.
        relaxedStore(group->params.*row->target.groupFloat, get() * row->host.fieldPerHostUnit);
        group->updateZones();
    }
}
