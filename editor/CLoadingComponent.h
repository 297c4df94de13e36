#pragma once

#include "editor/CSpinner.h"
#include "editor/PlayerDefaults.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The view that covers the editor while an instrument loads: a fill in the instrument's colour, the
// spinner, the text "Please wait..." and a progress bar bound to `progress`. Message thread.
class CLoadingComponent : public juce::Component
{
public:
    static constexpr juce::uint32 defaultBackgroundColour = playerDefaults::neutralGrey;

    CLoadingComponent();
    ~CLoadingComponent() override;

    // Fill with `colour`; the text and the bar in contrast to it; then repaints.
    void setLoadingColour(juce::Colour colour);
    // Makes the view visible as the parent's topmost child over its whole area.
    void showOver(juce::Component& parent);
    void hide();

    // What the progress bar shows, 0..1 while loading; negative shows the bar's indeterminate
    // animation. The bar reads it on its own timer. Never reset by this view.
    double progress = -1.0;

    juce::Colour getBackgroundColour() const { return backgroundColour; }
    juce::ProgressBar& getProgressBar() { return progressBar; }
    juce::Label& getLabel() { return label; }
    CSpinner& getSpinner() { return spinner; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::ProgressBar progressBar{progress};
    juce::Label label{"Hint", "Please wait..."};
    CSpinner spinner;
    juce::Colour backgroundColour{defaultBackgroundColour};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CLoadingComponent)
};
