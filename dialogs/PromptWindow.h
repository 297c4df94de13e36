#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A window of the plug-in's that waits for the user's answer (an alert, a chooser) is where the user
// sees it: above other programs' windows, the host's among them, until it goes. It may come up while a
// host is still loading a session, before the host's main window appears: without that, the main window
// would cover it, and a load waiting for its answer would wait for good. Message thread.

// Puts the window on the desktop, kept above other programs' windows (the window manager and Windows
// honour that), centred on the main screen at the given size, shown and in front. Whether it has the
// focus then is the window manager's choice, as for any new window: it does not ask to be made the
// active window, which would take the focus (and the keys the user types) from the window in use.
void showPrompt(juce::TopLevelWindow& window, int width, int height);

// Brings a shown prompt to the front without taking the input focus (the editor has just opened over
// it and the user may be typing there). Nothing for a window that is not shown or that the user has
// minimised.
void raisePrompt(juce::TopLevelWindow& window);
