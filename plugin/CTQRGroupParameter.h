#pragma once

#include "controls/ControlTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class CTQR;

// A host parameter bound to one float of the record of the group at `groupIndex` in whatever
// instrument is loaded when the host sets it. It holds no pointer into a group: the group is looked up
// at every change, and a group the instrument does not have is left alone. Creating the parameter
// writes nothing into the engine.
class CTQRGroupParameter : public juce::AudioParameterFloat
{
public:
    // Message thread (the processor's constructor). The ID is the group index, a blank and the code.
    CTQRGroupParameter(CTQR& owner, int controlCode, const juce::String& name, const juce::String& label,
                       float minimum, float maximum, float defaultValue, int groupIndex);
    ~CTQRGroupParameter() override;

    int getGroupIndex() const { return groupIndex; }

    // The engine-structure guard's side (EngineStructureGuard), any thread. A change waiting for the
    // guard is marked; the mark is taken once.
    void markChangePending() { changePending.store(true); }
    bool takePendingChange() { return changePending.exchange(false); }
    // Any thread holding the engine structure: writes the current value into the group with this
    // index, when the instrument has it, and recomputes that group's zones.
    void writeToGroup();

protected:
    // Any thread the host sets parameters on, the audio thread included: allocates nothing.
    void valueChanged(float newValue) override;

private:
    CTQR& owner;
    int groupIndex;
    // The control table's row of the ID's code, which names the record field; taken from the ID once,
    // at construction. Null for a code that drives no group field.
    const controlTable::Value* row;
    std::atomic<bool> changePending{false};
};
