// A load job and the message thread never wait for each other: a load ends without the message
// thread's help, and a load that a newer request superseded stops waiting for answers to its missing
// samples. Here this thread is the message thread and runs no message loop while it waits for the
// job, as when the host's own thread is the message thread and waits inside a call.
#include "tests/plugin/LibraryTestSupport.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace library_test;

class LoadWaits : public testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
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

    test_support::TempFolder folder{"sampler-load-waits"};
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::unique_ptr<CTQR> processor;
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

TEST_F(LoadWaits, ASupersededLoadNoLongerAsksForItsMissingSamples)
{
    juce::WaitableEvent askingLoadStarted;
    processor->beforeEngineLoadForTesting = [&](const juce::String& loading)
    {
        if (loading == path("asks.zrk"))
            askingLoadStarted.signal();
    };
    processor->loadInstrument(-1, path("asks.zrk"));
    ASSERT_TRUE(askingLoadStarted.wait(30000));
    // The load now reads its file and meets the missing sample, before or after this request.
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
    // Closing it answered "nothing picked": the remembered folder stays as it was.
    EXPECT_FALSE(processor->settings->containsKey("missing folder"));
}

} // namespace
