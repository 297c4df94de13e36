/*
 * Maps a combo box control code to the item texts it shows, in item order. Most codes return a
 * fixed literal list, the output bus code builds its list in a loop, and any other code gets an
 * empty array.
 */
#include "editor/ComboBoxItems.h"

#include "controls/ControlTable.h"

juce::StringArray comboBoxItemsForCode(int controlCode)
{
    switch (controlCode)
    {
    case comboBoxCode::interpolation:
        return {"Low", "Mid", "High"};
    case comboBoxCode::velocityCurve:
        return {"Normal", "Weak", "Strong"};
    case comboBoxCode::voiceMode:
        return {"Poly", "Mono", "Legato"};
    case comboBoxCode::lfoShape:
        return {"Triangle", "Sin", "Saw", "Square", "Exponent"};
    case comboBoxCode::lfoTarget:
        return {"None", "Pitch", "Expression", "Pan"};
    case comboBoxCode::modSource:
        return {"None", "Mod Wheel", "After Touch", "Velocity"};
    case comboBoxCode::filterType:
        return {"None", "Low Pass", "High Pass"};
    case comboBoxCode::switchType:
        return {"Always", "Channel", "Note", "Controller", "Program", "Manual"};
    case comboBoxCode::zonePickMode:
        return {"Stack", "Round Robin", "Random Robin", "Total Random"};
    // Sixteen items with the texts 1 to 16, so item index 0 shows 1.
    case comboBoxCode::outputBus:
    {
        juce::StringArray buses;
        for (int bus = 1; bus <= 16; ++bus)
            buses.add(juce::String(bus));
        return buses;
    }
    // Both delay sync codes share one 14-item list, so the same item index means the same setting
    // on the left and the right.
    case comboBoxCode::delaySyncLeft:
    case comboBoxCode::delaySyncRight:
        return {"Use time",
                "1/1",
                "1/2",
                "1/4",
                "1/8",
                "1/16",
                "1/32",
                "1/64",
                "1/2 Triplet (1/3)",
                "1/4 Triplet (1/6)",
                "1/8 Triplet (1/12)",
                "1/16 Triplet (1/24)",
                "1/32 Triplet (1/48)",
                "1/64 Triplet (1/96)"};
    // Any other code returns an empty array rather than an error.
    default:
        return {};
    }
}
