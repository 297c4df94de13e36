/*
 * Hosts a VST3 plug-in through JUCE's VST3 format. loadVst3Library resolves and scans a bundle and
 * keeps the first plug-in class found in a Vst3Library, whose createInstance wraps a new JUCE
 * AudioPluginInstance in a Vst3Plugin. Vst3Plugin maps the host's calls onto the instance: prepare
 * and release bracket processing, process wraps the host's output arrays and MIDI for
 * processBlock, and the state methods unwrap and rewrap JUCE's XML so the host sees only the
 * component's own chunk. An editor lives inside an EditorHolder window that follows the editor's
 * size, and program changes are watched through a listener on the parameter named "Program".
 */
#include "tools/host/HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

namespace
{
// The host's top-level window around a hosted editor: it takes the editor's size whenever that changes.
class EditorHolder final : public juce::Component
{
public:
    // The editor becomes a child and the holder takes its size before going on the desktop as its
    // own top-level window. Its title is HostScreen::editorWindowTitle, the title the Windows
    // screen also gives editor windows.
    explicit EditorHolder(juce::AudioProcessorEditor& hosted) : juce::Component(HostScreen::editorWindowTitle)
    {
        setOpaque(true);
        addAndMakeVisible(hosted);
        setSize(hosted.getWidth(), hosted.getHeight());
        addToDesktop(0);
        setVisible(true);
    }

    // The editor belongs to Vst3Plugin, so it is detached here rather than deleted with the
    // holder.
    ~EditorHolder() override { removeAllChildren(); }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

    // Whenever the editor resizes itself, for example to 800 by 600, the window takes exactly that
    // size.
    void childBoundsChanged(juce::Component* child) override
    {
        setSize(child->getWidth(), child->getHeight());
    }
};

// Owns the JUCE instance; prepared, programParameter and the editor pair track which resources are
// live.
class Vst3Plugin final : public HostedPlugin
{
public:
    Vst3Plugin(std::unique_ptr<juce::AudioPluginInstance> hostedInstance,
               juce::PluginDescription pluginDescription)
        : instance(std::move(hostedInstance)), description(std::move(pluginDescription))
    {
    }

    // programReports is declared after instance, so it is destroyed first. Removing the listener
    // here keeps the parameter from calling a destroyed listener.
    ~Vst3Plugin() override
    {
        closeEditor();
        if (programParameter != nullptr)
            programParameter->removeListener(&programReports);
        release();
    }

    // Vendor, version, category and instrument status come from the scanned description; the rest
    // comes from the live instance. Input and output buses are read in separate passes.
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

    // A plug-in with no output bus answers false. Otherwise, only the first output bus in the
    // current layout is replaced, for example by stereo when channels is 2. The layout is checked
    // but not applied.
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
        // Offline mode is set before prepareToPlay, so the plug-in prepares already knowing it.
        instance->setNonRealtime(offline);
        instance->prepareToPlay(sampleRate, blockSize);
        prepared = true;
    }

    void process(float* const* outputs, int numFrames, const std::vector<ScheduledMidi>& events) override
    {
        // The buffer uses the host's channel arrays directly, so outputs must hold as many
        // channels as the instance has outputs.
        juce::AudioBuffer<float> buffer(outputs, instance->getTotalNumOutputChannels(), numFrames);
        // The member buffer is cleared and refilled each block, and each event keeps its sample
        // offset.
        midi.clear();
        for (const auto& event : events)
            midi.addEvent(event.bytes, event.size, static_cast<int>(event.samplePosition));
        instance->processBlock(buffer, midi);
    }

    void release() override
    {
        // releaseResources runs only after prepare, so repeated calls and the destructor's call do
        // nothing extra.
        if (prepared)
            instance->releaseResources();
        prepared = false;
    }

    // Unlike VST2, value here is the parameter's default, not its current value. id stays empty
    // for a parameter that is not a HostedAudioProcessorParameter. Group names from the parameter
    // tree are joined as, for example, "Filter | Envelope".
    std::vector<ParameterDetail> describeParameters() override
    {
        std::vector<ParameterDetail> details;
        for (auto* parameter : instance->getParameters())
        {
            ParameterDetail detail;
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
                detail.id = hosted->getParameterID().toStdString();
            detail.label = parameter->getLabel().toStdString();
            detail.value = parameter->getDefaultValue();
            juce::StringArray names;
            for (const auto* group : instance->getParameterTree().getGroupsForParameter(parameter))
                names.add(group->getName());
            detail.groups = names.joinIntoString(" | ").toStdString();
            details.push_back(std::move(detail));
        }
        return details;
    }

    void setParameter(int index, float normalisedValue) override
    {
        // juce::Array's operator[] yields null for an out-of-range index, so such an index is
        // ignored.
        if (auto* parameter = instance->getParameters()[index])
            parameter->setValue(normalisedValue);
    }

    // JUCE keeps the component's state as base64 text in an XML wrapper, and the plug-in side appends
    // its private data (bypass) behind the plug-in's own chunk.
    std::vector<unsigned char> saveState() override
    {
        juce::MemoryBlock wrapped;
        instance->getStateInformation(wrapped);
        juce::MemoryBlock component;
        // The state is unwrapped as binary to XML, then the IComponent child's base64 text, then
        // bytes. If any step fails, component stays empty and the result is an empty chunk.
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary(wrapped.getData(),
                                                                    static_cast<int>(wrapped.getSize())))
            if (const auto* element = xml->getChildByName("IComponent"))
                component.fromBase64Encoding(element->getAllSubText());
        const auto* bytes = static_cast<const unsigned char*>(component.getData());
        std::vector<unsigned char> chunk(bytes, bytes + component.getSize());
        stripJucePrivateData(chunk);
        return chunk;
    }

    // The reverse of saveState: the chunk is base64-encoded into an IComponent child of a
    // VST3PluginState element and then turned into JUCE's binary form. No trailer is added back.
    void restoreState(const std::vector<unsigned char>& chunk) override
    {
        juce::XmlElement state("VST3PluginState");
        state.createNewChildElement("IComponent")
            ->addTextElement(juce::MemoryBlock(chunk.data(), chunk.size()).toBase64Encoding());
        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary(state, wrapped);
        instance->setStateInformation(wrapped.getData(), static_cast<int>(wrapped.getSize()));
    }

    // JUCE's hosting hands the plug-in's own reports of its program back to its edit controller (a
    // 60 Hz timer), as hosts do: the plug-in must only report the program it ends on.
    bool pickProgram(int program) override
    {
        const int count = instance->getNumPrograms();
        // A plug-in with fewer than two programs, or an index outside 0 to count - 1, is refused.
        if (count < 2 || program < 0 || program >= count)
            return false;
        if (programParameter == nullptr)
        {
            // The lookup runs once and keeps the last parameter named "Program". The listener is
            // attached once, with count set first for scaling values.
            for (auto* parameter : instance->getParameters())
                if (parameter->getName(64) == "Program")
                    programParameter = parameter;
            if (programParameter == nullptr)
                return false;
            programReports.count = count;
            programParameter->addListener(&programReports);
        }
        instance->setCurrentProgram(program);
        // Reports made during setCurrentProgram itself are dropped here. Later reports are kept
        // for programsReportedSincePick.
        programReports.clear();
        return true;
    }

    // Returns the reports gathered since the last pick or take and empties the list.
    std::vector<int> programsReportedSincePick() override { return programReports.take(); }
    bool openEditor(HostScreen& screen, std::string& error) override
    {
        closeEditor();
        // createEditorIfNeeded can return null, for example when the plug-in has no editor, and
        // that becomes the error below.
        editor.reset(instance->createEditorIfNeeded());
        if (editor == nullptr)
        {
            error = "the VST3 plug-in shows no editor";
            return false;
        }
        holder = std::make_unique<EditorHolder>(*editor);
        screen.keepContentsOffScreen(editorWindow());
        return true;
    }

    void idleEditor() override {}

    HostScreen::WindowId editorWindow() const override
    {
        // The holder's native handle serves as the window id; 0 means no editor.
        return holder != nullptr ? reinterpret_cast<HostScreen::WindowId>(holder->getWindowHandle()) : 0;
    }

    void closeEditor() override
    {
        // The holder goes first, so it detaches the editor before the editor is deleted.
        holder.reset();
        editor.reset();
    }

private:
    // Records the program parameter's changes, on whatever thread the plug-in makes them.
    struct ProgramReports : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float value) override
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // The normalised value is scaled back to a program index. With 5 programs, 0.5 becomes
            // round(0.5 * 4) = 2.
            programs.push_back(juce::roundToInt(value * static_cast<float>(count - 1)));
        }
        void parameterGestureChanged(int, bool) override {}

        void clear()
        {
            const std::lock_guard<std::mutex> lock(mutex);
            programs.clear();
        }
        std::vector<int> take()
        {
            const std::lock_guard<std::mutex> lock(mutex);
            return std::exchange(programs, {});
        }

        int count = 0;
        std::mutex mutex;
        std::vector<int> programs;
    };

    // Trailer: 8 zero bytes, the private data, its size as int64, then "JUCEPrivateData".
    static void stripJucePrivateData(std::vector<unsigned char>& chunk)
    {
        const std::string magic = "JUCEPrivateData";
        if (chunk.size() < magic.size() + 16 ||
            !std::equal(magic.begin(), magic.end(), chunk.end() - static_cast<long>(magic.size())))
            return;
        std::uint64_t privateSize = 0;
        std::memcpy(&privateSize, chunk.data() + chunk.size() - magic.size() - 8, 8);
        const std::uint64_t trailer = 8 + privateSize + 8 + magic.size();
        if (trailer <= chunk.size())
            chunk.resize(chunk.size() - static_cast<std::size_t>(trailer));
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
    juce::MidiBuffer midi;
    bool prepared = false;
    // Owned by instance; null until pickProgram finds it.
    juce::AudioProcessorParameter* programParameter = nullptr;
    ProgramReports programReports;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<EditorHolder> holder;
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
        // JUCE's explanation lands in message and is appended to error on failure.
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
    // The bundle path is resolved against the current working directory, so a relative path is
    // taken from there.
    auto bundle =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(bundlePath.c_str()));
#if JUCE_WINDOWS
    // JUCE hosts a Windows VST3 bundle through the module file inside it.
    if (bundle.isDirectory())
        bundle =
            bundle.getChildFile("Contents").getChildFile("x86_64-win").getChildFile(bundle.getFileName());
#endif
    if (!bundle.exists())
    {
        error = "no such VST3 bundle: " + bundlePath;
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    // Only the first plug-in class found in the bundle is used; its description is copied into the
    // library.
    format.findAllTypesForFile(descriptions, bundle.getFullPathName());
    if (descriptions.isEmpty())
    {
        error = "no plug-in class found in " + bundlePath;
        return nullptr;
    }
    return std::make_unique<Vst3Library>(*descriptions[0]);
}
