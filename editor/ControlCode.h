#pragma once

#include "editor/ControlProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// A control's `ControlCode` (property "2"): an integer that binds it to an engine setting, an action or
// a displayed value, or a text (the layout held a negative number), which binds it to nothing but a
// button's web link.
namespace controlCode
{
// Codes 200 + c queue MIDI controller c; the engine's controller table has 128 entries.
constexpr int firstController = 200;
constexpr int lastController = firstController + 127;

// Any thread. The integer code, or none for a text code or no code.
inline std::optional<int> integerOf(const juce::var& code)
{
    if (code.isInt() || code.isInt64())
        return static_cast<int>(code);
    return std::nullopt;
}

// Message thread.
inline juce::var of(const juce::Component& control)
{
    return control.getProperties()[controlProperty::controlCode];
}

inline juce::String groupMaskOf(const juce::Component& control)
{
    return control.getProperties()[controlProperty::groupMask].toString();
}
} // namespace controlCode
