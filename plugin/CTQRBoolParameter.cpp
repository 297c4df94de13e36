/*
 * Binds a host switch to one int32 engine flag: each host change stores 1 or 0, makes the engine
 * update its parameters and asks an open editor to refresh.
 */
#include "plugin/CTQRBoolParameter.h"

#include "engine/RelaxedAccess.h"
#include "plugin/CTQR.h"

CTQRBoolParameter::CTQRBoolParameter(CTQR& ownerProcessor, int code, const juce::String& parameterName,
                                     bool defaultValue, std::int32_t* targetField)
    : juce::AudioParameterBool(juce::ParameterID(juce::String(code), 2), parameterName, defaultValue),
      owner(ownerProcessor), target(targetField)
{
}

CTQRBoolParameter::~CTQRBoolParameter() = default;

void CTQRBoolParameter::valueChanged(bool newValue)
{
    // The flag is written before updateParams so the engine reads the new value.
    relaxedStore(*target, std::int32_t{newValue ? 1 : 0});
    owner.instrument.updateParams();
    owner.requestEditorRefresh();
}
