#pragma once

#include <juce_core/juce_core.h>

// How a player layout's attribute texts are read. Malformed values are never errors.
namespace layoutValue
{
// The leading decimal number of a text as the framework reads one: leading blanks, an optional minus,
// then digits up to the first other character (12px reads 12; abc, +5 and an empty text read 0). Values
// beyond 32 bits wrap as the framework's reading does.
int integer(const juce::String& text);
// The attribute read as an integer; `fallback` when it is absent.
int integer(const juce::XmlElement& element, const char* name, int fallback);
// The attribute read as a decimal floating-point number; `fallback` when it is absent or not finite.
double number(const juce::XmlElement& element, const char* name, double fallback);
} // namespace layoutValue
