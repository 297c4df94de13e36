#pragma once

#include <juce_core/juce_core.h>

// The item texts a player combo box offers for its control code, in item order (index i has id i + 1);
// empty for codes that offer none.
juce::StringArray comboBoxItemsForCode(int controlCode);
