#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Stand-in for the player editor: a neutral panel showing the plug-in's name. Message thread.
class CPlaceholderEditor : public juce::AudioProcessorEditor
{
public:
    explicit CPlaceholderEditor(juce::AudioProcessor& owner);
    ~CPlaceholderEditor() override;

    void paint(juce::Graphics& g) override;

    static constexpr juce::uint32 backgroundColour = 0xFFD3D3D3;
};
