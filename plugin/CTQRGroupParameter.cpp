#include "plugin/CTQRGroupParameter.h"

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
    return tokens.isEmpty() ? 0 : tokens[tokens.size() - 1].getIntValue();
}
} // namespace

CTQRGroupParameter::CTQRGroupParameter(CTQR& ownerProcessor, int code, const juce::String& parameterName,
                                       const juce::String& unitLabel, float minimum, float maximum,
                                       float defaultValue, int index)
    : juce::AudioParameterFloat(juce::ParameterID(groupParameterId(index, code), 2), parameterName,
                                juce::NormalisableRange<float>(minimum, maximum, 0.0f, 1.0f), defaultValue,
                                juce::AudioParameterFloatAttributes().withLabel(unitLabel)),
      owner(ownerProcessor), groupIndex(index), field(fieldForControlCode(controlCodeOfId(paramID)))
{
    if (field != nullptr)
        owner.engineStructure.addGroupParameter(*this);
}

CTQRGroupParameter::~CTQRGroupParameter() = default;

float MGroupParams::*CTQRGroupParameter::fieldForControlCode(int controlCode)
{
    switch (controlCode)
    {
    case 100:
        return &MGroupParams::volume;
    case 101:
        return &MGroupParams::attackScale;
    case 102:
        return &MGroupParams::decayScale;
    case 103:
        return &MGroupParams::sustainScale;
    case 104:
        return &MGroupParams::releaseScale;
    case 106:
        return &MGroupParams::pan;
    case 107:
        return &MGroupParams::tune;
    default:
        return nullptr;
    }
}

void CTQRGroupParameter::valueChanged(float)
{
    if (field != nullptr)
        owner.engineStructure.changeGroupParameter(*this);
    owner.requestEditorRefresh();
}

void CTQRGroupParameter::writeToGroup()
{
    if (MGroup* group = owner.instrument.getGroup(groupIndex))
    {
        relaxedStore(group->params.*field, get());
        group->updateZones();
    }
}
