#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CTQR;

// A host parameter bound to one float of the engine's settings block. The host's value is written
// into the field in the field's unit (the control table's row of the code says how: glide time is
// shown in seconds and stored in milliseconds) and the engine recomputes what depends on it. Creating
// the parameter writes nothing into the engine.
class CTQRParameter : public juce::AudioParameterFloat
{
public:
    // Message thread (the processor's constructor). `target` is a field of owner's settings block.
    CTQRParameter(CTQR& owner, int controlCode, const juce::String& name, const juce::String& label,
                  float minimum, float maximum, float defaultValue, float* target);
    ~CTQRParameter() override;

    int getControlCode() const { return controlCode; }

protected:
    // Any thread the host sets parameters on, the audio thread included: allocates nothing.
    void valueChanged(float newValue) override;

private:
    CTQR& owner;
    float* target;
    int controlCode;
    float fieldPerHostUnit = 1.0f;
};
