#include "tools/host/HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
class Vst3Plugin final : public HostedPlugin
{
public:
    Vst3Plugin(std::unique_ptr<juce::AudioPluginInstance> hostedInstance,
               juce::PluginDescription pluginDescription)
        : instance(std::move(hostedInstance)), description(std::move(pluginDescription))
    {
    }

    ~Vst3Plugin() override { release(); }

    PluginReport describe() override
    {
        PluginReport report;
        report.format = "VST3";
        report.name = instance->getName().toStdString();
        report.vendor = description.manufacturerName.toStdString();
        report.version = description.version.toStdString();
        report.isSynth = description.isInstrument;
        report.category = description.category.toStdString();
        report.acceptsMidi = instance->acceptsMidi();
        report.producesMidi = instance->producesMidi();
        report.hasEditor = instance->hasEditor();
        report.tailSeconds = instance->getTailLengthSeconds();
        report.numInputChannels = instance->getTotalNumInputChannels();
        report.numOutputChannels = instance->getTotalNumOutputChannels();
        for (const bool isInput : {true, false})
        {
            auto& buses = isInput ? report.inputBuses : report.outputBuses;
            for (int i = 0; i < instance->getBusCount(isInput); ++i)
            {
                const auto* bus = instance->getBus(isInput, i);
                buses.push_back({bus->getName().toStdString(), bus->getNumberOfChannels()});
            }
        }
        for (int i = 0; i < instance->getNumPrograms(); ++i)
            report.programs.push_back(instance->getProgramName(i).toStdString());
        for (const auto* parameter : instance->getParameters())
            report.parameters.push_back(parameter->getName(256).toStdString());
        return report;
    }

    int numOutputChannels() const override { return instance->getTotalNumOutputChannels(); }

    std::optional<bool> acceptsMainOutputChannels(int channels) override
    {
        if (instance->getBusCount(false) < 1)
            return false;
        auto layout = instance->getBusesLayout();
        layout.outputBuses.getReference(0) = juce::AudioChannelSet::canonicalChannelSet(channels);
        return instance->checkBusesLayoutSupported(layout);
    }

    void prepare(double sampleRate, int blockSize, bool offline) override
    {
        instance->setNonRealtime(offline);
        instance->prepareToPlay(sampleRate, blockSize);
        prepared = true;
    }

    void process(float* const* outputs, int numFrames, const std::vector<ScheduledMidi>& events) override
    {
        juce::AudioBuffer<float> buffer(outputs, instance->getTotalNumOutputChannels(), numFrames);
        midi.clear();
        for (const auto& event : events)
            midi.addEvent(event.bytes, event.size, static_cast<int>(event.samplePosition));
        instance->processBlock(buffer, midi);
    }

    void release() override
    {
        if (prepared)
            instance->releaseResources();
        prepared = false;
    }

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
    juce::MidiBuffer midi;
    bool prepared = false;
};

class Vst3Library final : public PluginLibrary
{
public:
    explicit Vst3Library(juce::PluginDescription pluginDescription)
        : description(std::move(pluginDescription))
    {
    }

    std::unique_ptr<HostedPlugin> createInstance(double sampleRate, int blockSize,
                                                 std::string& error) override
    {
        juce::String message;
        auto instance = format.createInstanceFromDescription(description, sampleRate, blockSize, message);
        if (instance == nullptr)
        {
            error = "cannot create the VST3 instance: " + message.toStdString();
            return nullptr;
        }
        return std::make_unique<Vst3Plugin>(std::move(instance), description);
    }

    juce::VST3PluginFormat format;

private:
    juce::PluginDescription description;
};
} // namespace

std::unique_ptr<PluginLibrary> loadVst3Library(const std::string& bundlePath, std::string& error)
{
    const auto bundle =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(bundlePath.c_str()));
    if (!bundle.exists())
    {
        error = "no such VST3 bundle: " + bundlePath;
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile(descriptions, bundle.getFullPathName());
    if (descriptions.isEmpty())
    {
        error = "no plug-in class found in " + bundlePath;
        return nullptr;
    }
    return std::make_unique<Vst3Library>(*descriptions[0]);
}
