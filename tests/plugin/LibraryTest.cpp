// The processor's instrument library and its loads, run in this process with the test as the
// message thread.
#include "tests/plugin/LibraryTestSupport.h"

#include "plugin/EditorBridge.h"
#include "plugin/NaturalOrder.h"
#include "plugin/SettingsFile.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace
{
using namespace library_test;

TEST(FolderList, SplitsAtSemicolonsTrimsAndUnquotes)
{
    const struct
    {
        const char* list;
        std::vector<const char*> folders;
    } cases[] = {
        {"", {}},
        {" ; ;;", {}},
        {"/a;/b", {"/a", "/b"}},
        {"  \"/My Instruments\" ;; /b ", {"/My Instruments", "/b"}},
        {"\"/x;y\";/z", {"/x;y", "/z"}},
        {"\"\"", {""}},
    };
    for (const auto& c : cases)
    {
        juce::StringArray expected;
        for (const auto* folder : c.folders)
            expected.add(folder);
        EXPECT_EQ(splitFolderList(c.list), expected) << c.list;
    }
}

TEST(NaturalOrder, SortsWholePathsByNumbersWithoutRegardToCase)
{
    juce::Array<juce::File> files{juce::File("/D/B/x2.zrk"), juce::File("/D/A/x10.zrk"),
                                  juce::File("/D/A/X3.zrk"), juce::File("/D/A/x3b.zrk"),
                                  juce::File("/D/A/a.zrk")};
    sortNaturally(files);
    juce::StringArray paths;
    for (const auto& file : files)
        paths.add(file.getFullPathName());
    EXPECT_EQ(paths, juce::StringArray(
                         {"/D/A/a.zrk", "/D/A/X3.zrk", "/D/A/x3b.zrk", "/D/A/x10.zrk", "/D/B/x2.zrk"}));
}

TEST(FileText, KeepsUtf8AndReadsOtherBytesAsLatin1)
{
    EXPECT_EQ(textFromFileBytes("Fl\xc3\xbcgel"), juce::String::fromUTF8("Fl\xc3\xbcgel"));
    EXPECT_EQ(textFromFileBytes("Fl\xfcgel"), juce::String::fromUTF8("Fl\xc3\xbcgel"));
    EXPECT_EQ(textFromFileBytes(""), juce::String());
}

class Library : public testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        processor->setLibraryDialogs(dialogs);
        processor->addListener(&listener);
        processor->prepareToPlay(44100.0, 256); // the host's set-up is over
    }

    void TearDown() override
    {
        if (processor != nullptr)
            processor->removeListener(&listener);
        processor.reset();
    }

    juce::String at(const std::string& relative) const { return pathText(folder / relative); }

    // Every load job blocks before the engine reads its file until its gate opens.
    void gateLoads()
    {
        processor->beforeEngineLoadForTesting = [this](const juce::String& path)
        {
            std::shared_ptr<juce::WaitableEvent> gate;
            {
                const std::lock_guard<std::mutex> lock(gateMutex);
                started.add(path);
                auto& slot = gates[path];
                if (slot == nullptr)
                    slot = std::make_shared<juce::WaitableEvent>(true);
                gate = slot;
            }
            gate->wait(60000);
        };
    }

    void open(const juce::String& path)
    {
        const std::lock_guard<std::mutex> lock(gateMutex);
        auto& slot = gates[path];
        if (slot == nullptr)
            slot = std::make_shared<juce::WaitableEvent>(true);
        slot->signal();
    }

    bool hasStarted(const juce::String& path)
    {
        const std::lock_guard<std::mutex> lock(gateMutex);
        return started.contains(path);
    }

    juce::StringArray startedLoads()
    {
        const std::lock_guard<std::mutex> lock(gateMutex);
        return started;
    }

    juce::StringArray programNames()
    {
        juce::StringArray names;
        for (int i = 0; i < processor->getNumPrograms(); ++i)
            names.add(processor->getProgramName(i));
        return names;
    }

    test_support::TempFolder folder{"sampler-library"};
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    HostListener listener;
    std::unique_ptr<CTQR> processor;

    std::mutex gateMutex;
    std::map<juce::String, std::shared_ptr<juce::WaitableEvent>> gates;
    juce::StringArray started;
};

TEST_F(Library, ListsEveryInstrumentBelowQuotedFoldersInNaturalOrderAndLoadsTheFirst)
{
    writeInstrument(folder / "My Instruments" / "x10.zrk", "Ten");
    writeInstrument(folder / "My Instruments" / "X3.zrk", "Three");
    writeInstrument(folder / "My Instruments" / "sub" / "deeper" / "y1.zrk", "Deep");
    writeInstrument(folder / "My Instruments" / ".hidden" / "h.zrk", "Hidden");
    writeInstrument(folder / "B" / "x2.zrk", "Two");
    test_support::writeFile(folder / "B" / "zz-broken.zrk", {'n', 'o', 'p', 'e'});
    test_support::writeFile(folder / "B" / "notes.txt", {'x'});

    const auto list = "  \"" + at("My Instruments") + "\"  ;; " + at("B") + " ; /no/such/folder;relative ";
    processor->setInstrumentFolder(list);

    EXPECT_EQ(programNames(), juce::StringArray({"Two", "", "Hidden", "Deep", "Three", "Ten"}));
    EXPECT_EQ(processor->library.fileAt(1).getFullPathName(), at("B/zz-broken.zrk"));
    EXPECT_EQ(processor->library.fileAt(4).getFullPathName(), at("My Instruments/X3.zrk"));
    EXPECT_EQ(processor->getProgramName(6), juce::String());
    EXPECT_EQ(processor->getProgramName(-1), juce::String());

    // The list is stored as given, and the file is written at once.
    const auto key = instrumentFoldersKey(processor->vendorName, processor->pluginName);
    EXPECT_EQ(processor->settings->getValue(key), list);
    EXPECT_TRUE(processor->settings->getFile().loadFileAsString().contains("My Instruments"));

    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(processor->currentInstrumentPath.get(), at("B/x2.zrk"));
    EXPECT_EQ(processor->instrument.instrumentName, "Two");
    EXPECT_EQ(processor->getCurrentProgram(), 0);

    processor->setCurrentProgram(4);
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(processor->currentInstrumentPath.get(), at("My Instruments/X3.zrk"));
    EXPECT_EQ(processor->instrument.instrumentName, "Three");
    EXPECT_EQ(processor->getCurrentProgram(), 4);
    EXPECT_TRUE(processor->lastLoadSucceeded);

    // Each successful load told the host that latency, parameters and program changed.
    ASSERT_EQ(listener.changes.size(), 2u);
    for (const auto& change : listener.changes)
    {
        EXPECT_TRUE(change.latencyChanged);
        EXPECT_TRUE(change.parameterInfoChanged);
        EXPECT_TRUE(change.programChanged);
        EXPECT_FALSE(change.nonParameterStateChanged);
    }

    // Out of range, or the instrument already loaded: nothing happens.
    processor->setCurrentProgram(6);
    processor->setCurrentProgram(4);
    processor->loadInstrument(-1, at("My Instruments/X3.zrk"));
    EXPECT_FALSE(processor->hasPendingJobs());
    EXPECT_EQ(processor->pendingInstrumentPath.get(), at("My Instruments/X3.zrk"));
}

TEST_F(Library, FindsNothingInMissingOrUnusableFoldersAndStoresNothing)
{
    const auto key = instrumentFoldersKey(processor->vendorName, processor->pluginName);
    const auto before = processor->settings->getValue(key, "<absent>");
    processor->setInstrumentFolder("/no/such/folder;relative;" + at("empty"));
    EXPECT_EQ(processor->getNumPrograms(), 0);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    EXPECT_EQ(processor->getCurrentInstrumentIndex(), -1);
    EXPECT_FALSE(processor->hasPendingJobs());
    EXPECT_EQ(processor->settings->getValue(key, "<absent>"), before);
}

TEST_F(Library, FollowsLinkedFoldersButNotInCircles)
{
    writeInstrument(folder / "real" / "a.zrk", "A");
    writeInstrument(folder / "elsewhere" / "b.zrk", "B");
    std::filesystem::create_directory_symlink(folder / "real", folder / "real" / "loop");
    std::filesystem::create_directory_symlink(folder / "elsewhere", folder / "real" / "linked");
    processor->setInstrumentFolder(at("real"));
    EXPECT_EQ(programNames(), juce::StringArray({"A", "B"}));
    EXPECT_EQ(processor->library.fileAt(1).getFullPathName(), at("real/linked/b.zrk"));
    ASSERT_TRUE(pumpUntilIdle(*processor));
}

TEST_F(Library, RescanLooksTheCurrentInstrumentUpByPath)
{
    writeInstrument(folder / "b.zrk", "B");
    processor->setInstrumentFolder(at(""));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    ASSERT_EQ(processor->currentInstrumentPath.get(), at("b.zrk"));

    // The first entry is the instrument already loaded, so the rescan loads nothing; the list index
    // still names it.
    writeInstrument(folder / "c.zrk", "C");
    processor->setInstrumentFolder(at(""));
    EXPECT_FALSE(processor->hasPendingJobs());
    EXPECT_EQ(processor->getNumPrograms(), 2);
    EXPECT_EQ(processor->getCurrentInstrumentIndex(), 0);

    // A file that sorts first moves the loaded one to index 1 before the rescan's own load ends.
    writeInstrument(folder / "a.zrk", "A");
    gateLoads();
    processor->setInstrumentFolder(at(""));
    EXPECT_EQ(processor->getCurrentInstrumentIndex(), 1);
    open(at("a.zrk"));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(processor->getCurrentInstrumentIndex(), 0);
}

TEST_F(Library, LoadsOnTheJobThreadWhileTheMessageThreadRunsAndTheNewestRequestWins)
{
    for (const auto* name : {"a.zrk", "b.zrk", "c.zrk", "d.zrk"})
        writeInstrument(folder / name, name);
    gateLoads();

    processor->setInstrumentFolder(at(""));
    // The request returned; the load waits on the job thread, and the message thread keeps running.
    ASSERT_TRUE(pumpUntil([&] { return hasStarted(at("a.zrk")); }));
    bool posted = false;
    juce::MessageManager::callAsync([&] { posted = true; });
    ASSERT_TRUE(pumpUntil([&] { return posted; }));
    EXPECT_TRUE(processor->isLoading());

    // The host prepares during the load: the rate waits for the load's end.
    processor->prepareToPlay(96000.0, 256);
    EXPECT_EQ(processor->instrument.getSampleRate(), 44100.0f);

    // b then c while a loads: b is dropped, a stops at its next step and c follows. Only c's end is
    // reported to the host, once nothing counts as loading (a host that hands a report back would ask
    // for an older instrument again).
    processor->setCurrentProgram(1);
    processor->setCurrentProgram(2);
    std::vector<bool> loadingWhenFinished;
    listener.onChange = [&] { loadingWhenFinished.push_back(processor->isLoading()); };
    open(at("a.zrk"));
    ASSERT_TRUE(pumpUntil([&] { return hasStarted(at("c.zrk")); }));
    open(at("c.zrk"));
    ASSERT_TRUE(pumpUntilIdle(*processor));

    EXPECT_EQ(startedLoads(), juce::StringArray(juce::Array<juce::String>{at("a.zrk"), at("c.zrk")}));
    EXPECT_EQ(processor->currentInstrumentPath.get(), at("c.zrk"));
    EXPECT_EQ(loadingWhenFinished, std::vector<bool>({false}));
    EXPECT_FALSE(processor->isLoading());
    EXPECT_EQ(processor->instrument.getSampleRate(), 96000.0f);

    // A program change from another thread is carried over to the message thread.
    open(at("d.zrk"));
    std::thread host([&] { processor->setCurrentProgram(3); });
    host.join();
    ASSERT_TRUE(pumpUntil([&] { return processor->currentInstrumentPath.get() == at("d.zrk"); }));
    ASSERT_TRUE(pumpUntilIdle(*processor));
}

TEST_F(Library, FailedLoadKeepsTheProgramAndAlertsWithTheJobsOwnPath)
{
    writeInstrument(folder / "a-good.zrk", "Good");
    writeDamagedInstrument(folder / "b-bad.zrk");
    writeInstrument(folder / "c-other.zrk", "Other");
    processor->setInstrumentFolder(at(""));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    const auto hostChanges = listener.changes.size();

    processor->setCurrentProgram(1);
    ASSERT_TRUE(pumpUntilIdle(*processor));
    ASSERT_EQ(dialogs->alertMessages.size(), 1);
    EXPECT_EQ(dialogs->alertTitles[0], "QUILTON Zezuduv v1");
    EXPECT_EQ(dialogs->alertMessages[0], "Unable to load this instrument: " + at("b-bad.zrk"));
    EXPECT_EQ(processor->currentInstrumentPath.get(), at("a-good.zrk"));
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    EXPECT_FALSE(processor->lastLoadSucceeded);
    EXPECT_EQ(listener.changes.size(), hostChanges);

    // Asking again for the failed instrument does nothing.
    processor->setCurrentProgram(1);
    EXPECT_FALSE(processor->hasPendingJobs());

    // The alert of a failed load names that load, even when a newer request is pending.
    processor->setCurrentProgram(2);
    ASSERT_TRUE(pumpUntilIdle(*processor));
    gateLoads();
    processor->setCurrentProgram(1);
    ASSERT_TRUE(pumpUntil([&] { return hasStarted(at("b-bad.zrk")); }));
    processor->setCurrentProgram(0);
    open(at("b-bad.zrk"));
    open(at("a-good.zrk"));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    ASSERT_EQ(dialogs->alertMessages.size(), 2);
    EXPECT_EQ(dialogs->alertMessages[1], "Unable to load this instrument: " + at("b-bad.zrk"));
    EXPECT_EQ(processor->currentInstrumentPath.get(), at("a-good.zrk"));
    EXPECT_TRUE(processor->lastLoadSucceeded);
}

TEST_F(Library, ListsInstrumentFilesWhateverTheLetterCaseOfTheirExtension)
{
    writeInstrument(folder / "a.zrk", "Lower");
    writeInstrument(folder / "b.ZRK", "Upper");
    writeInstrument(folder / "c.Zrk", "Mixed");
    writeInstrument(folder / "d.zrkx", "Longer");
    writeInstrument(folder / "e.txt", "Other");
    processor->setInstrumentFolder(at(""));
    EXPECT_EQ(programNames(), juce::StringArray({"Lower", "Upper", "Mixed"}));
    ASSERT_TRUE(pumpUntilIdle(*processor));
}

// A load's report to the host waits while a newer request is queued (a host that hands the report
// back would ask for the older instrument again), and goes out when the newer load ends, even when
// that one fails.
TEST_F(Library, ALoadsReportWaitsForTheNewerRequestEvenWhenThatFails)
{
    // Without zones the load has no progress step at which the newer request could stop it.
    test_support::InstrumentFile withoutZones;
    withoutZones.instrumentName = "Good";
    withoutZones.writeTo(folder / "a-good.zrk");
    writeDamagedInstrument(folder / "b-bad.zrk");
    gateLoads();
    processor->setInstrumentFolder(at(""));
    ASSERT_TRUE(pumpUntil([&] { return hasStarted(at("a-good.zrk")); }));
    processor->setCurrentProgram(1);
    open(at("a-good.zrk"));
    ASSERT_TRUE(pumpUntil([&] { return hasStarted(at("b-bad.zrk")); }));
    EXPECT_TRUE(listener.changes.empty());

    open(at("b-bad.zrk"));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    ASSERT_EQ(listener.changes.size(), 1u);
    EXPECT_TRUE(listener.changes[0].programChanged);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
}

// A host saving while an instrument loads gets that instrument without settings of its own: restored,
// it loads with the settings of its file, which is what the load gives it.
TEST_F(Library, AStateSavedDuringALoadNamesTheInstrumentBeingLoaded)
{
    writeInstrument(folder / "a.zrk", "A");
    gateLoads();
    processor->setInstrumentFolder(at(""));
    ASSERT_TRUE(pumpUntil([&] { return hasStarted(at("a.zrk")); }));
    juce::MemoryBlock during;
    processor->getStateInformation(during);
    const std::string path = at("a.zrk").toStdString();
    EXPECT_EQ(during, juce::MemoryBlock(path.c_str(), path.size() + 1));

    auto restored = makeProcessor();
    restored->setStateInformation(during.getData(), static_cast<int>(during.getSize()));
    ASSERT_TRUE(pumpUntilIdle(*restored));
    EXPECT_EQ(restored->currentInstrumentPath.get(), at("a.zrk"));
    EXPECT_EQ(restored->instrument.instrumentName, "A");

    open(at("a.zrk"));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    juce::MemoryBlock after;
    processor->getStateInformation(after);
    EXPECT_EQ(after.getSize(), path.size() + 1 + 600 + 580);
}

// A restore whose job newer requests dropped stops being the answer: once its instrument loads again
// without it, the state holds the settings in force.
TEST_F(Library, ARestoreDroppedByNewerRequestsNoLongerAnswersForTheState)
{
    for (const auto* name : {"a.zrk", "b.zrk", "c.zrk"})
        writeInstrument(folder / name, name);
    processor->setInstrumentFolder(at(""));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    auto* gain = processor->getParameters()[0];
    gain->setValue(0.5f); // -27 dB
    juce::MemoryBlock savedWithA;
    processor->getStateInformation(savedWithA);

    gateLoads();
    processor->setCurrentProgram(1);
    ASSERT_TRUE(pumpUntil([&] { return hasStarted(at("b.zrk")); }));
    processor->setStateInformation(savedWithA.getData(), static_cast<int>(savedWithA.getSize()));
    processor->setCurrentProgram(2);
    processor->setCurrentProgram(0);
    open(at("b.zrk"));
    open(at("a.zrk"));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    ASSERT_EQ(processor->currentInstrumentPath.get(), at("a.zrk"));

    gain->setValue(1.0f); // +6 dB
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    const std::string path = at("a.zrk").toStdString();
    ASSERT_EQ(state.getSize(), path.size() + 1 + 600 + 580);
    EXPECT_EQ(std::string(static_cast<const char*>(state.getData())), path);
    float volume = 0.0f;
    state.copyTo(&volume, static_cast<int>(path.size() + 1 + 48), sizeof volume);
    EXPECT_EQ(volume, 6.0f);
}

// A load that ends before the host has set the instance up (its first prepareToPlay) calls nothing of
// the host's: the report goes out when set-up ends, on the host's thread, once.
TEST(HostReports, ALoadEndingBeforeTheHostsSetUpIsReportedWhenItEnds)
{
    const test_support::TempFolder folder("sampler-host-reports");
    writeInstrument(folder / "a.zrk", "A");
    auto processor = makeProcessor();
    HostListener listener;
    processor->addListener(&listener);
    processor->setInstrumentFolder(pathText(folder.path()));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_TRUE(listener.changes.empty());

    std::thread::id hostThread;
    std::thread host(
        [&]
        {
            hostThread = std::this_thread::get_id();
            processor->prepareToPlay(48000.0, 256);
        });
    host.join();
    ASSERT_EQ(listener.changes.size(), 1u);
    EXPECT_TRUE(listener.changes[0].programChanged);
    EXPECT_TRUE(listener.changes[0].parameterInfoChanged);
    EXPECT_EQ(listener.threads[0], hostThread);

    processor->prepareToPlay(44100.0, 256);
    EXPECT_EQ(listener.changes.size(), 1u);
    processor->removeListener(&listener);
}

TEST_F(Library, SavedStateGoesWithTheLoadOrAloneWhenTheInstrumentIsLoaded)
{
    writeInstrument(folder / "a.zrk", "A");
    writeInstrument(folder / "b.zrk", "B");
    std::mutex appliedMutex;
    std::vector<std::pair<juce::String, bool>> applied; // state text, applied on the message thread
    processor->stateApplier = [&](const juce::MemoryBlock& state)
    {
        const std::lock_guard<std::mutex> lock(appliedMutex);
        applied.emplace_back(state.toString(), juce::MessageManager::existsAndIsCurrentThread());
    };
    std::atomic<int> engineLoads{0};
    processor->beforeEngineLoadForTesting = [&](const juce::String&) { ++engineLoads; };
    processor->setInstrumentFolder(at(""));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    ASSERT_EQ(engineLoads, 1);

    const auto state = [](const char* text) { return juce::MemoryBlock(text, std::strlen(text)); };
    processor->loadInstrument(-1, at("a.zrk"), state("same"), true);
    ASSERT_TRUE(pumpUntilIdle(*processor));
    processor->loadInstrument(-1, at("b.zrk"), state("other"), true);
    ASSERT_TRUE(pumpUntilIdle(*processor));
    // Not from the host: a request for the loaded instrument changes nothing.
    processor->loadInstrument(-1, at("b.zrk"), state("ignored"), false);
    ASSERT_TRUE(pumpUntilIdle(*processor));

    EXPECT_EQ(engineLoads, 2);
    EXPECT_EQ(processor->currentInstrumentPath.get(), at("b.zrk"));
    const std::lock_guard<std::mutex> lock(appliedMutex);
    EXPECT_EQ(applied, (std::vector<std::pair<juce::String, bool>>{{"same", false}, {"other", false}}));
}

TEST_F(Library, HostsReadTheListWhileItIsRescanned)
{
    for (int i = 0; i < 20; ++i)
        writeInstrument(folder / "one" / ("i" + std::to_string(i) + ".zrk"), "One " + std::to_string(i));
    writeInstrument(folder / "two" / "only.zrk", "Two");
    processor->setInstrumentFolder(at("one"));
    ASSERT_TRUE(pumpUntilIdle(*processor));

    std::atomic<bool> stop{false};
    std::atomic<int> badNames{0};
    std::thread host(
        [&]
        {
            while (!stop)
            {
                const int count = processor->getNumPrograms();
                const auto name = processor->getProgramName(count - 1);
                if (name.isNotEmpty() && !name.startsWith("One ") && name != "Two")
                    ++badNames;
                processor->getCurrentProgram();
            }
        });
    for (int i = 0; i < 20; ++i)
    {
        processor->setInstrumentFolder(at(i % 2 == 0 ? "two" : "one"));
        ASSERT_TRUE(pumpUntilIdle(*processor));
    }
    stop = true;
    host.join();
    EXPECT_EQ(badNames, 0);
}

// An editor as the processor sees it: told about loads through EditorBridge, attached to the
// processor's notices, which its timer takes on the message thread.
class RecordingEditor : public juce::AudioProcessorEditor, public EditorBridge, private juce::Timer
{
public:
    explicit RecordingEditor(CTQR& owner) : juce::AudioProcessorEditor(owner), processor(owner)
    {
        setSize(10, 10);
        processor.getEditorNotifier().attachEditor();
        startTimer(5);
    }
    ~RecordingEditor() override { processor.getEditorNotifier().detachEditor(); }

    void setLoadingColour(juce::Colour colour) override
    {
        calls.add("colour " + colour.toDisplayString(true));
    }
    void showLoadingView(int delay) override { calls.add("show " + juce::String(delay)); }
    void hideLoadingView() override { calls.add("hide"); }
    void rebuildPlayer() override { calls.add("rebuild"); }

    juce::StringArray calls;
    std::vector<float> progress;
    int refreshes = 0;

private:
    void timerCallback() override
    {
        const auto notices = processor.getEditorNotifier().takePending();
        if (notices.progress.has_value())
            progress.push_back(*notices.progress);
        if (notices.refresh)
            ++refreshes;
    }

    CTQR& processor;
};

class ProcessorWithRecordingEditor : public CTQR
{
public:
    juce::AudioProcessorEditor* createEditor() override { return new RecordingEditor(*this); }
};

// A processor that starts without instruments, with dialogs that never show.
std::unique_ptr<ProcessorWithRecordingEditor> makeProcessorWithRecordingEditor()
{
    makeProcessor().reset(); // forgets a stored folder list
    auto processor = std::make_unique<ProcessorWithRecordingEditor>();
    processor->setLibraryDialogs(std::make_shared<FakeDialogs>());
    return processor;
}

// Such a processor with its editor open.
class LibraryEditor : public testing::Test
{
protected:
    const test_support::TempFolder folder{"sampler-library-editor"};
    // A test's loads may wait for it; it outlives the processor, which waits for them.
    juce::WaitableEvent loadGate{true};
    const std::unique_ptr<ProcessorWithRecordingEditor> owner = makeProcessorWithRecordingEditor();
    ProcessorWithRecordingEditor& processor = *owner;
    std::unique_ptr<juce::AudioProcessorEditor> owned{processor.createEditorIfNeeded()};
    RecordingEditor& editor = dynamic_cast<RecordingEditor&>(*owned);
};

TEST_F(LibraryEditor, IsToldAboutEveryLoadAndRefreshedOnlyOutsideLoads)
{
    test_support::InstrumentFile file;
    file.params.themeColour = 0xFF112233;
    for (const auto* group : {"One", "Two"})
    {
        auto& entry = file.addGroup(group);
        entry.addZone("a", test_support::SampleRecord::mono({0.0f, 0.5f}));
        entry.addZone("b", test_support::SampleRecord::mono({0.0f, 0.5f}));
    }
    file.writeTo(folder / "a.zrk");
    test_support::writeFile(folder / "b.zrk", {'b', 'a', 'd'});

    processor.setInstrumentFolder(pathText(folder.path()));
    EXPECT_EQ(editor.calls, juce::StringArray({"colour FF112233", "show 1000"}));
    ASSERT_TRUE(pumpUntilIdle(processor));
    EXPECT_EQ(editor.calls, juce::StringArray({"colour FF112233", "show 1000", "hide", "rebuild"}));
    ASSERT_TRUE(pumpUntil([&] { return !editor.progress.empty(); }));
    for (const float fraction : editor.progress)
    {
        EXPECT_GE(fraction, 0.0f);
        EXPECT_LT(fraction, 1.0f);
    }
    EXPECT_EQ(editor.refreshes, 0);

    // A failed load hides the loading view without rebuilding the player.
    editor.calls.clear();
    processor.setCurrentProgram(1);
    ASSERT_TRUE(pumpUntilIdle(processor));
    EXPECT_EQ(editor.calls, juce::StringArray({"colour 00000000", "show 1000", "hide"}));
}

// The end of an older load that the message thread runs after a newer request leaves the newer
// load's loading view up; the newer load's own end hides it.
TEST_F(LibraryEditor, AnOlderLoadsLateEndLeavesTheNewerLoadsViewAlone)
{
    writeInstrument(folder / "a.zrk", "A", 0xFF0000AA);
    writeInstrument(folder / "b.zrk", "B", 0xFF0000BB);
    processor.beforeEngineLoadForTesting = [this](const juce::String& path)
    {
        if (path.endsWith("b.zrk"))
            loadGate.wait(30000);
    };

    processor.loadInstrument(-1, pathText(folder / "a.zrk"));
    ASSERT_TRUE(loadedWithoutTheMessageLoop(processor, pathText(folder / "a.zrk")));
    processor.loadInstrument(-1, pathText(folder / "b.zrk"));
    ASSERT_TRUE(pumpUntil([&] { return editor.calls.contains("rebuild"); }));
    EXPECT_EQ(editor.calls,
              juce::StringArray({"colour FF0000AA", "show 1000", "colour FF0000BB", "show 1000", "rebuild"}));

    loadGate.signal();
    ASSERT_TRUE(pumpUntilIdle(processor));
    EXPECT_EQ(editor.calls, juce::StringArray({"colour FF0000AA", "show 1000", "colour FF0000BB", "show 1000",
                                               "rebuild", "hide", "rebuild"}));
}

// Host automation, group changes and progress reach an open editor from any thread, merged, through
// its timer: nothing on the notifying thread allocates or posts, while the message loop runs.
TEST_F(LibraryEditor, TakesNoticesFromAnyThreadThroughItsTimer)
{

    long allocations = -1;
    long releases = -1;
    runOnOtherThreadWhileThePumpRuns(
        [&](const std::function<void()>& letTheLoopRun)
        {
            const test_support::ScopedAllocationCounter counter;
            for (auto* parameter : processor.getParameters())
            {
                parameter->setValue(0.5f);
                letTheLoopRun();
            }
            processor.activeGroupsChanged();
            processor.loadProgress(0.25f, {}, {});
            processor.loadProgress(0.5f, {}, {});
            allocations = counter.allocations();
            releases = counter.releases();
        });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(releases, 0);
    ASSERT_TRUE(pumpUntil([&] { return editor.refreshes > 0 && !editor.progress.empty(); }));
    EXPECT_EQ(editor.progress.back(), 0.5f);

    // A closed editor is told nothing more.
    owned.reset();
    processor.parametersChanged();
    processor.loadProgress(0.75f, {}, {});
    const auto left = processor.getEditorNotifier().takePending();
    EXPECT_FALSE(left.refresh);
    EXPECT_FALSE(left.progress.has_value());
}

// Destroying the processor while a load runs, while it waits for the message thread, and while the
// missing-sample chooser is open: always ends, without touching the dead processor afterwards.
TEST_F(Library, DestructionDuringALoadEndsEveryTime)
{
    writeInstrument(folder / "a.zrk", "A");
    writeExternalInstrument(folder / "missing" / "m.zrk", {"gone.wav"});
    processor.reset();
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        SCOPED_TRACE(cycle);
        // Inside the engine load when destruction begins.
        auto loading = makeProcessor();
        std::atomic<bool> inLoad{false};
        CTQR* raw = loading.get();
        loading->beforeEngineLoadForTesting = [&inLoad, raw](const juce::String&)
        {
            inLoad = true;
            while (!raw->isShuttingDown())
                juce::Thread::sleep(1);
        };
        loading->setInstrumentFolder(at(""));
        ASSERT_TRUE(pumpUntil([&] { return inLoad.load(); }));
        loading.reset();

        // Queued, or waiting for the message thread, which never runs the finish.
        auto waiting = makeProcessor();
        waiting->setInstrumentFolder(at(""));
        juce::Thread::sleep(cycle % 3);
        waiting.reset();

        // The chooser is open.
        auto asking = makeProcessor();
        auto held = std::make_shared<FakeDialogs>();
        held->answer = FakeDialogs::Answer::hold;
        asking->setLibraryDialogs(held);
        asking->setInstrumentFolder(at("missing"));
        ASSERT_TRUE(pumpUntil([&] { return held->chooserTitles.size() == 1; }));
        asking.reset();
        held->held(juce::File(at("")));
        pumpUntil([] { return false; }, 5.0);
    }
}

} // namespace
