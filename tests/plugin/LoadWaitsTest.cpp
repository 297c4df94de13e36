// A load job and the message thread never wait for each other: a load ends without the message
// thread's help, and a load that a newer request superseded stops waiting for answers to its missing
// samples and stops reading. Here this thread is the message thread and runs no message loop while it
// waits for the job, as when the host's own thread is the message thread and waits inside a call.
#include "tests/plugin/LibraryTestSupport.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace
{
using namespace library_test;

// Counts the progress steps of the loads it runs.
class StepCountingProcessor : public CTQR
{
public:
    bool loadProgress(float progress, const std::string& groupName, const std::string& sampleName) override
    {
        ++steps;
        return CTQR::loadProgress(progress, groupName, sampleName);
    }

    std::atomic<int> steps{0};
};

class LoadWaits : public testing::Test
{
protected:
    void SetUp() override
    {
        makeProcessor().reset(); // forgets a stored folder list
        processor = std::make_unique<StepCountingProcessor>();
        dialogs->answer = FakeDialogs::Answer::hold;
        processor->setLibraryDialogs(dialogs);
        processor->settings->removeValue("missing folder");
        writeExternalInstrument(folder / "asks.zrk", {"gone.wav"});
        writeInstrument(folder / "first.zrk", "First");
        writeInstrument(folder / "second.zrk", "Second");
    }

    void TearDown() override
    {
        pumpUntilIdle(*processor);
        processor.reset();
    }

    juce::String path(const char* name) const { return pathText(folder / name); }

    bool loadedWithoutTheMessageLoop(const char* name) const
    {
        return library_test::loadedWithoutTheMessageLoop(*processor, path(name));
    }

    // The size of the state chunk the processor answers now.
    std::size_t stateSize() const
    {
        juce::MemoryBlock state;
        processor->getStateInformation(state);
        return state.getSize();
    }

    test_support::TempFolder folder{"sampler-load-waits"};
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::unique_ptr<StepCountingProcessor> processor;
};

TEST_F(LoadWaits, ALoadEndsWithoutTheMessageThreadAndTheNextOneRuns)
{
    processor->loadInstrument(-1, path("first.zrk"));
    ASSERT_TRUE(loadedWithoutTheMessageLoop("first.zrk"));
    processor->loadInstrument(-1, path("second.zrk"));
    EXPECT_TRUE(loadedWithoutTheMessageLoop("second.zrk"));

    // The ends of both loads are finished on the message thread once it runs.
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_TRUE(processor->lastLoadSucceeded);
    EXPECT_TRUE(dialogs->alertMessages.isEmpty());
}

// Jobs count as pending until the message thread has run the end of every load, so that "idle" means
// finished here too.
TEST_F(LoadWaits, ALoadsEndWaitingForTheMessageThreadCountsAsPending)
{
    processor->loadInstrument(-1, path("first.zrk"));
    // A restore for the instrument being loaded runs as a second job, after the load, and stops being
    // the answer when that job is deleted, which the pool does only once the job has left it.
    const std::string chunk = path("first.zrk").toStdString() + std::string(1, '\0') + "settings";
    processor->setStateInformation(chunk.data(), static_cast<int>(chunk.size()));
    ASSERT_TRUE(waitWithoutTheMessageLoop([&] { return stateSize() != chunk.size(); }));

    EXPECT_TRUE(processor->hasPendingJobs());
    ASSERT_TRUE(pumpUntil([&] { return !processor->hasPendingJobs(); }));
    EXPECT_EQ(processor->currentInstrumentPath.get(), path("first.zrk"));
}

// A failed load's end that the message thread runs after a newer load has ended leaves that load's
// result alone.
TEST_F(LoadWaits, AnOlderLoadsEndLeavesTheNewerResult)
{
    writeDamagedInstrument(folder / "damaged.zrk");
    processor->loadInstrument(-1, path("damaged.zrk"));
    ASSERT_TRUE(waitWithoutTheMessageLoop([&] { return !processor->isLoading(); }));
    EXPECT_FALSE(processor->lastLoadSucceeded);
    processor->loadInstrument(-1, path("first.zrk"));
    ASSERT_TRUE(loadedWithoutTheMessageLoop("first.zrk"));

    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(dialogs->alertMessages,
              juce::StringArray({"Unable to load this instrument: " + path("damaged.zrk")}));
    EXPECT_TRUE(processor->lastLoadSucceeded);
}

// A load superseded while it reads stops at its next progress step, leaves no half-read instrument
// in the engine and touches nothing of the newer load's; the newer one then loads.
TEST_F(LoadWaits, ASupersededLoadStopsAtItsNextStepAndLeavesNothingHalfLoaded)
{
    std::vector<std::string> samples;
    for (int i = 0; i < 8; ++i)
    {
        samples.push_back(std::to_string(i) + ".wav");
        writeWav(folder / samples.back());
    }
    writeExternalInstrument(folder / "many.zrk", samples);
    processor->loadInstrument(-1, path("first.zrk"));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    processor->steps = 0;

    juce::WaitableEvent manyStarted;
    int stepsOfMany = -1;
    int groupsWhenTheNewerStarted = -1;
    juce::String currentWhenTheNewerStarted;
    bool succeededWhenTheNewerStarted = false;
    processor->beforeEngineLoadForTesting = [&](const juce::String& loading)
    {
        if (loading == path("many.zrk"))
        {
            manyStarted.signal();
            waitWithoutTheMessageLoop([&] { return processor->isRunningLoadSuperseded(); });
            return;
        }
        stepsOfMany = processor->steps;
        groupsWhenTheNewerStarted = processor->instrument.getNumGroups();
        currentWhenTheNewerStarted = processor->currentInstrumentPath.get();
        succeededWhenTheNewerStarted = processor->lastLoadSucceeded;
    };
    processor->loadInstrument(-1, path("many.zrk"));
    ASSERT_TRUE(manyStarted.wait(30000));
    processor->loadInstrument(-1, path("second.zrk"));
    ASSERT_TRUE(loadedWithoutTheMessageLoop("second.zrk"));

    EXPECT_EQ(stepsOfMany, 1);
    EXPECT_EQ(groupsWhenTheNewerStarted, 0);
    EXPECT_EQ(currentWhenTheNewerStarted, path("first.zrk"));
    EXPECT_TRUE(succeededWhenTheNewerStarted);
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(processor->instrument.instrumentName, "Second");
    EXPECT_TRUE(processor->lastLoadSucceeded);
    EXPECT_TRUE(dialogs->alertMessages.isEmpty());
}

// The order is forced: the load has posted its question when the newer request comes, and the
// message thread runs the question only after the load gave up waiting: it is dropped unanswered.
TEST_F(LoadWaits, ASupersededLoadsQuestionIsNotAnsweredLater)
{
    juce::WaitableEvent asked;
    processor->afterMissingSampleAskedForTesting = [&] { asked.signal(); };
    processor->loadInstrument(-1, path("asks.zrk"));
    ASSERT_TRUE(asked.wait(30000));
    processor->loadInstrument(-1, path("second.zrk"));
    EXPECT_TRUE(loadedWithoutTheMessageLoop("second.zrk"));

    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_TRUE(dialogs->chooserTitles.isEmpty());
    EXPECT_EQ(processor->currentInstrumentPath.get(), path("second.zrk"));
}

TEST_F(LoadWaits, ANewerRequestClosesTheChooserOfTheRunningLoad)
{
    processor->loadInstrument(-1, path("asks.zrk"));
    ASSERT_TRUE(pumpUntil([&] { return dialogs->held != nullptr; }));
    ASSERT_EQ(dialogs->chooserTitles, juce::StringArray({"Locate Sample Folder for gone.wav"}));

    processor->loadInstrument(-1, path("second.zrk"));
    EXPECT_EQ(dialogs->chooserCloses, 1);
    EXPECT_TRUE(loadedWithoutTheMessageLoop("second.zrk"));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(dialogs->chooserTitles.size(), 1);
}

} // namespace
