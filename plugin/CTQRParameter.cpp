/*
 * Binds one host float parameter to one engine field. The parameter ID is the control code as
 * text. The constructor takes a skew and a unit factor from the control code's table row, and
 * valueChanged writes the scaled value, then has the instrument update and the editor refresh.
 */
#include "plugin/CTQRParameter.h"

#include "controls/ControlTable.h"
#include "engine/RelaxedAccess.h"
#include "plugin/CTQR.h"

CTQRParameter::CTQRParameter(CTQR& ownerProcessor, int code, const juce::String& parameterName,
                             const juce::String& unitLabel, float minimum, float maximum, float defaultValue,
                             float* targetField)
    : juce::AudioParameterFloat(juce::ParameterID(juce::String(code), 2), parameterName,
                                juce::NormalisableRange<float>(minimum, maximum, 0.0f, 1.0f), defaultValue,
                                juce::AudioParameterFloatAttributes().withLabel(unitLabel)),
      owner(ownerProcessor), target(targetField), controlCode(code)
{
    if (const auto* row = controlTable::valueRow(code))
    {
        // A skew of 1 keeps the range linear.
        if (row->skew != 1.0)
            range.skew = static_cast<float>(row->skew);
        fieldPerHostUnit = row->host.fieldPerHostUnit;
    }
}

CTQRParameter::~CTQRParameter() = default;

void CTQRParameter::valueChanged(float newValue)
{
    // newValue is in host units, not 0..1: a factor of 1000 turns 0.25 into 250.
    relaxedStore(*target, newValue * fieldPerHostUnit);
    owner.instrument.updateParams();
    owner.requestEditorRefresh();
}
