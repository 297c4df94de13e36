#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Applies a layout control element's attributes to the control made from it, in the layout's order:
// bounds, justification, font, range, note number, colours, text, option flag, group mask and control
// code, frame count. Every control gets every step; a step acts only on the widgets it concerns, and
// stores the attribute's value as a component property under the attribute's own name (see
// ControlProperties.h). Message thread.
void applyControlAttributes(juce::Component& control, const juce::XmlElement& element);

// The group mask and control code step alone (combo boxes need their code before their items).
void applyControlCodeAttributes(juce::Component& control, const juce::XmlElement& element);
