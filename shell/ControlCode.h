#pragma once

#include "editor/ControlProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// A control's `ControlCode` (property "2"): an integer that binds it to an engine setting, an action or
// a displayed value (controls/ControlTable.h), or a text (the layout held a negative number), which
// binds it to nothing but a button's web link.
namespace controlCode
{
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
