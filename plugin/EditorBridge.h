#pragma once

#include <juce_graphics/juce_graphics.h>

// What the processor asks of its editor while instruments load. The processor never keeps an editor
// pointer: it asks the framework for the active editor each time and uses these operations when that
// editor implements them (an editor that does not is simply not told). Message thread, all of them.
// Loading progress and control refreshes do not come this way: the editor's timer takes them from the
// processor's EditorNotifier.
class EditorBridge
{
public:
    // Tints the loading view: its background with `colour`, text and progress bar in contrast to it.
    virtual void setLoadingColour(juce::Colour colour) = 0;
    // (Re)starts the loading timer: the loading view appears when the load still runs after the delay.
    virtual void showLoadingView(int delayMilliseconds) = 0;
    // Hides the loading view and stops its timer.
    virtual void hideLoadingView() = 0;
    // Rebuilds the player from the instrument the engine now holds.
    virtual void rebuildPlayer() = 0;

protected:
    ~EditorBridge() = default;
};
