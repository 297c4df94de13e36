#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

class CTQR;

// A host switch bound to one int32 flag of the engine's settings block: on writes exactly 1, off
// exactly 0. Creating the parameter writes nothing into the engine.
class CTQRBoolParameter : public juce::AudioParameterBool
{
public:
    // Message thread (the processor's constructor). `target` is a field of owner's settings block.
    CTQRBoolParameter(CTQR& owner, int controlCode, const juce::String& name, bool defaultValue,
                      std::int32_t* target);
    ~CTQRBoolParameter() override;

protected:
    // Any thread the host sets parameters on, the audio thread included: allocates nothing.
    void valueChanged(bool newValue) override;

private:
    CTQR& owner;
    std::int32_t* target;
};
