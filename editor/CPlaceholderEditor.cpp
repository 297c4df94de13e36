/*
 * Fills a fixed 400 by 200 editor with a flat grey and writes the processor's name, centred in
 * black, on at most two lines.
 */
#include "editor/CPlaceholderEditor.h"

CPlaceholderEditor::CPlaceholderEditor(juce::AudioProcessor& owner) : juce::AudioProcessorEditor(owner)
{
    setSize(400, 200);
}

CPlaceholderEditor::~CPlaceholderEditor() = default;

void CPlaceholderEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(backgroundColour));
    g.setColour(juce::Colours::black);
    g.setFont(18.0f);
    g.drawFittedText(processor.getName(), getLocalBounds().reduced(10), juce::Justification::centred, 2);
}
