#pragma once

// Helpers for the processor's library tests: instruments on disk, a message loop run by the test, and
// dialogs that never show.
#include "plugin/CTQR.h"
#include "plugin/LibraryDialogs.h"
#include "plugin/SettingsFile.h"
#include "tests/support/InstrumentFileWriter.h"
#include "tests/support/WavWriter.h"
#include "tools/host/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace library_test
{

// Runs the message loop on this (the message) thread until `done` holds; false after `timeoutMs`.
inline bool pumpUntil(const std::function<bool()>& done, double timeoutMs = 30000.0)
{
    return runMessageLoopUntil(done, timeoutMs);
}

// Runs `work` on a thread of its own (standing for a host's audio thread) while this, the message
// thread, runs the message loop. `work` gets a call that returns once the loop has dispatched
// everything that was pending when it was called; it neither allocates nor posts.
inline void
runOnOtherThreadWhileThePumpRuns(const std::function<void(const std::function<void()>& letTheLoopRun)>& work)
{
    std::atomic<int> requested{0};
    std::atomic<int> served{0};
    std::atomic<bool> finished{false};
    const std::function<void()> letTheLoopRun = [&]
    {
        const int turn = requested.fetch_add(1) + 1;
        while (served.load() < turn)
            std::this_thread::yield();
    };
    std::thread worker(
        [&]
        {
            work(letTheLoopRun);
            finished = true;
        });
    while (!finished.load())
    {
        const int turn = requested.load();
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        served.store(turn);
        std::this_thread::yield();
    }
    worker.join();
}

// Runs the message loop until the processor has no job left (its loads finished on this thread).
inline bool pumpUntilIdle(const CTQR& processor)
{
    return pumpUntil([&] { return !processor.hasPendingJobs() && !processor.isLoading(); });
}

// Waits on this (the message) thread without running the message loop, as a host's thread that waits
// inside a call does, until `done` holds; false after `timeoutMs`.
inline bool waitWithoutTheMessageLoop(const std::function<bool()>& done, double timeoutMs = 30000.0)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::Thread::sleep(5);
    }
    return true;
}

// The same, until no load is under way and the engine holds `path`.
inline bool loadedWithoutTheMessageLoop(const CTQR& processor, const juce::String& path,
                                        double timeoutMs = 30000.0)
{
    return waitWithoutTheMessageLoop(
        [&] { return !processor.isLoading() && processor.currentInstrumentPath.get() == path; }, timeoutMs);
}

// A processor that starts without instruments: the folder list an earlier test stored is forgotten.
inline std::unique_ptr<CTQR> makeProcessor()
{
    auto settings = openSettingsFile();
    settings->removeValue(instrumentFoldersKey("Farrowdene", "QUILTON Zezuduv v1"));
    settings->save();
    settings.reset();
    return std::unique_ptr<CTQR>(static_cast<CTQR*>(createPluginFilter()));
}

inline juce::String pathText(const std::filesystem::path& path)
{
    return juce::String::fromUTF8(path.string().c_str());
}

// An instrument with one group and one embedded zone.
inline void writeInstrument(const std::filesystem::path& path, const std::string& name,
                            std::uint32_t colour = 0xFF112233)
{
    std::filesystem::create_directories(path.parent_path());
    test_support::InstrumentFile file;
    file.instrumentName = name;
    file.params.themeColour = colour;
    file.addGroup("Group").addZone("s", test_support::SampleRecord::mono({0.0f, 0.25f, -0.25f, 0.0f}));
    file.writeTo(path);
}

// An instrument whose zones play the external WAV files named (relative to its folder or absolute).
inline void writeExternalInstrument(const std::filesystem::path& path,
                                    const std::vector<std::string>& samples)
{
    std::filesystem::create_directories(path.parent_path());
    test_support::InstrumentFile file;
    file.embeddedSamples = 0;
    file.instrumentName = "External";
    auto& group = file.addGroup("Group");
    for (const auto& sample : samples)
        group.addZone(sample);
    file.writeTo(path);
}

// A file whose head is not an instrument's: listed with an empty name, and its load fails.
inline void writeDamagedInstrument(const std::filesystem::path& path)
{
    test_support::InstrumentFile bad;
    bad.magic = "ZRKX";
    bad.writeTo(path);
}

inline void writeWav(const std::filesystem::path& path, int frames = 16)
{
    std::filesystem::create_directories(path.parent_path());
    test_support::WavBuilder()
        .samples(std::vector<std::int32_t>(static_cast<std::size_t>(frames), 1000))
        .writeTo(path);
}

// Dialogs that record what they were asked and answer as told, asynchronously like the real ones.
class FakeDialogs : public LibraryDialogs
{
public:
    enum class Answer
    {
        cancel,
        pick,
        hold // keep the chooser "open": the answer is left to the test
    };

    void chooseSampleFolder(const juce::String& title, const juce::File& startFolder,
                            std::function<void(const juce::File&)> done) override
    {
        chooserTitles.add(title);
        chooserStarts.add(startFolder);
        if (answer == Answer::hold)
        {
            held = std::move(done);
            return;
        }
        const auto picked = answer == Answer::pick ? pickedFolder : juce::File();
        juce::MessageManager::callAsync([done = std::move(done), picked] { done(picked); });
    }

    void closeSampleFolderChooser() override
    {
        if (!held)
            return;
        ++chooserCloses;
        std::exchange(held, nullptr)(juce::File());
    }

    void showLoadFailure(const juce::String& title, const juce::String& message) override
    {
        alertTitles.add(title);
        alertMessages.add(message);
    }

    Answer answer = Answer::cancel;
    juce::File pickedFolder;
    juce::StringArray chooserTitles;
    juce::Array<juce::File> chooserStarts;
    std::function<void(const juce::File&)> held;
    int chooserCloses = 0; // held choosers closed by the processor
    juce::StringArray alertTitles;
    juce::StringArray alertMessages;
};

// Records what the processor tells its host, and on which thread.
class HostListener : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        changes.push_back(details);
        threads.push_back(std::this_thread::get_id());
        if (onChange)
            onChange();
    }

    std::vector<ChangeDetails> changes;
    std::vector<std::thread::id> threads;
    std::function<void()> onChange;
};

} // namespace library_test
