#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BuiltInSkinImages;
class CPlayerGUI;

// Makes the control a layout element names (its tag compared without regard to case: Label, keyboard,
// knob, Combo, Button, fader, meter, vu), attaches the view's editor to it when there is one, and files
// it in the view's list of its kind. Images are looked up among the skin images read so far, with the
// built-in picture of the control's kind where the layout names none. Null for any other tag.
// Message thread.
juce::Component* createPlayerControl(CPlayerGUI& view, const juce::XmlElement& element,
                                     BuiltInSkinImages& builtIns);
