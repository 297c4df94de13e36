#include "plugin/CTQRParameter.h"

#include "engine/RelaxedAccess.h"
#include "plugin/CTQR.h"

namespace
{
constexpr int glideTimeCode = 1;
constexpr int filterCutoffCode = 10;
constexpr float millisecondsPerSecond = 1000.0f;
} // namespace

CTQRParameter::CTQRParameter(CTQR& ownerProcessor, int code, const juce::String& parameterName,
                             const juce::String& unitLabel, float minimum, float maximum, float defaultValue,
                             float* targetField)
    : juce::AudioParameterFloat(juce::ParameterID(juce::String(code), 2), parameterName,
                                juce::NormalisableRange<float>(minimum, maximum, 0.0f, 1.0f), defaultValue,
                                juce::AudioParameterFloatAttributes().withLabel(unitLabel)),
      owner(ownerProcessor), target(targetField), controlCode(code)
{
    if (code == glideTimeCode || code == filterCutoffCode)
        range.skew = 0.2f;
}

CTQRParameter::~CTQRParameter() = default;

void CTQRParameter::valueChanged(float newValue)
{
    relaxedStore(*target, controlCode == glideTimeCode ? newValue * millisecondsPerSecond : newValue);
    owner.instrument.updateParams();
    owner.requestEditorRefresh();
}
