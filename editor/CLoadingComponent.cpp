/*
 * Builds the loading cover: a fill in the chosen colour, a spinner centred horizontally, and the
 * label and progress bar stacked below it.
 */
#include "editor/CLoadingComponent.h"

CLoadingComponent::CLoadingComponent()
{
    label.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(progressBar);
    addAndMakeVisible(label);
    addAndMakeVisible(spinner);
}

CLoadingComponent::~CLoadingComponent() = default;

void CLoadingComponent::setLoadingColour(juce::Colour colour)
{
    backgroundColour = colour;
    label.setColour(juce::Label::textColourId, colour.contrasting(0.7f));
    progressBar.setColour(juce::ProgressBar::foregroundColourId, colour.contrasting(0.5f));
    progressBar.setColour(juce::ProgressBar::backgroundColourId, colour);
    repaint();
}

void CLoadingComponent::showOver(juce::Component& parent)
{
    setVisible(true);
    parent.addAndMakeVisible(this);
    setBounds(parent.getLocalBounds());
}

void CLoadingComponent::hide()
{
    setVisible(false);
}

void CLoadingComponent::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
}

void CLoadingComponent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    // Each piece sits 10 pixels below the one above; with height 400, the spinner spans 137 to
    // 187, the label 197 to 247 and the bar 257 to 282.
    spinner.setBounds((width - 50) / 2, (height - 125) / 2, 50, 50);
    label.setBounds(0, spinner.getBottom() + 10, width, 50);
    // The bar keeps a 50-pixel margin on each side.
    progressBar.setBounds(50, label.getBottom() + 10, width - 100, 25);
}
