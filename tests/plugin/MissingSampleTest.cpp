// Samples that an instrument names but that are not where it says: the searches, and the processor
// asking the user (through dialogs that never show) while its load waits.
#include "tests/plugin/LibraryTestSupport.h"

#include "engine/MGroup.h"
#include "plugin/MissingSampleSearch.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
using namespace library_test;

// Settings key for the remembered sample folders, a ';'-separated list whose entries may be
// quoted. SetUp removes it so each processor test starts with nothing remembered.
constexpr const char* missingFolderKey = "missing folder";

// Both '/' and '\' count as separators, so a path written on Windows still yields its file name. A
// path ending in a separator yields an empty name.
TEST(MissingSampleSearch, NamesTheFileAfterTheLastSeparator)
{
    EXPECT_EQ(missingSampleFileName("/a/b/c.wav"), "c.wav");
    EXPECT_EQ(missingSampleFileName("D:\\Old\\a.wav"), "a.wav");
    EXPECT_EQ(missingSampleFileName("D:/Old\\x/b.wav"), "b.wav");
    EXPECT_EQ(missingSampleFileName("plain.wav"), "plain.wav");
    EXPECT_EQ(missingSampleFileName("/a/"), "");
}

// Kick.WAV under the first folder's hidden subfolder wins over second/kick.wav. The search goes
// into hidden and nested folders and ignores case, and the list order decides between matches.
TEST(MissingSampleSearch, MatchesWholeNamesWithoutRegardToCaseInListOrder)
{
    const test_support::TempFolder root("sampler-search");
    const auto first = pathText(root / "first folder");
    writeWav(root / "first folder" / "deep" / ".hidden" / "Kick.WAV");
    writeWav(root / "second" / "kick.wav");
    writeWav(root / "second" / "a;b.wav");
    writeWav(root / "second" / "x.wav");

    // The list has a leading space, a quoted entry and a space before ';'. All of these are
    // trimmed before searching.
    const auto list = " \"" + first + "\" ;" + pathText(root / "second");
    EXPECT_EQ(findFileInFolders(list, "kick.wav"),
              pathText(root / "first folder" / "deep" / ".hidden" / "Kick.WAV"));
    EXPECT_EQ(findFileInFolders(pathText(root / "second"), "KICK.wav"),
              pathText(root / "second" / "kick.wav"));
    // Names are names, never patterns.
    EXPECT_EQ(findFileInFolders(list, "a;b.wav"), pathText(root / "second" / "a;b.wav"));
    // '*' and '?' are taken literally, so no file matches them.
    EXPECT_EQ(findFileInFolders(list, "*.wav"), "");
    EXPECT_EQ(findFileInFolders(list, "?.wav"), "");
    EXPECT_EQ(findFileInFolders(list, ""), "");
    // Missing, relative and root folders are not searched.
    EXPECT_EQ(findFileInFolders("/no/such;relative;/", "kick.wav"), "");
    // Root, missing and relative entries are all dropped, which leaves an empty list.
    EXPECT_TRUE(searchableFolders("/;/no/such;relative").isEmpty());
}

TEST(MissingSampleSearch, LooksBelowTheOwnFolderThenTheRememberedOnesOrHome)
{
    const test_support::TempFolder root("sampler-search");
    writeWav(root / "Old" / "Samples" / "Sub" / "A.wav");
    writeWav(root / "remembered" / "b.wav");
    const auto remembered = pathText(root / "remembered");

    // The sample's own folder, Old/Samples, exists, so it is searched first, including its
    // subfolders. a.wav matches Sub/A.wav because case is ignored.
    EXPECT_EQ(searchForMissingSample(pathText(root / "Old" / "Samples" / "a.wav"), remembered),
              pathText(root / "Old" / "Samples" / "Sub" / "A.wav"));
    // root/gone does not exist, so the search falls through to the remembered folders.
    EXPECT_EQ(searchForMissingSample(pathText(root / "gone" / "b.wav"), remembered),
              pathText(root / "remembered" / "b.wav"));
    // A drive path written on Windows has no own folder here: only the remembered folders count.
    EXPECT_EQ(searchForMissingSample("D:/Lib/b.wav", remembered), pathText(root / "remembered" / "b.wav"));
    // c.wav is in neither place, so the result is an empty string.
    EXPECT_EQ(searchForMissingSample(pathText(root / "gone" / "c.wav"), remembered), "");

    // Nothing remembered: the home folder.
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    // An empty or blank list falls back to the home folder. A list with a usable entry comes back
    // unchanged.
    EXPECT_EQ(missingSampleFolders(""), home.getFullPathName());
    EXPECT_EQ(missingSampleFolders(" ; "), home.getFullPathName());
    EXPECT_EQ(missingSampleFolders(remembered), remembered);
}

TEST(MissingSampleSearch, ChooserStartsAtTheFirstUsableRememberedFolderElseHome)
{
    const test_support::TempFolder root("sampler-search");
    std::filesystem::create_directories(root / "x");
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    EXPECT_EQ(sampleFolderChooserStart(""), home);
    EXPECT_EQ(sampleFolderChooserStart("relative;/no/such"), home);
    EXPECT_EQ(sampleFolderChooserStart("/no/such;\"" + pathText(root / "x") + "\""),
              juce::File(pathText(root / "x")));
    // A path containing ';' is quoted so that splitting the list later keeps it whole. A space
    // alone needs no quotes.
    EXPECT_EQ(rememberedFolderValue(juce::File("/a;b")), "\"/a;b\"");
    EXPECT_EQ(rememberedFolderValue(juce::File("/a b")), "/a b");
}

// Each test gets a fresh processor whose dialogs cancel by default, with no remembered sample
// folder.
class MissingSamples : public testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        processor->setLibraryDialogs(dialogs);
        processor->settings->removeValue(missingFolderKey);
    }

    void TearDown() override { processor.reset(); }

    // Loads the instrument at `relative` (its folder becomes the instrument folder) and waits for the end.
    void load(const std::string& relative)
    {
        // Setting the instrument folder starts the load. The check then confirms that the file
        // loaded is the one at `relative`.
        processor->setInstrumentFolder(pathText((folder / relative).parent_path()));
        ASSERT_TRUE(pumpUntilIdle(*processor));
        ASSERT_EQ(processor->currentInstrumentPath.get(), pathText(folder / relative));
    }

    // Returns -1 unless there is exactly one group, so a wrong group count can't pass as a zone
    // count.
    int loadedZones() const
    {
        return processor->instrument.getNumGroups() == 1 ? processor->instrument.getGroup(0)->getNumZones()
                                                         : -1;
    }

    test_support::TempFolder folder{"sampler-missing"};
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::unique_ptr<CTQR> processor;
};

TEST_F(MissingSamples, FoundBelowTheSamplesOwnFolderWithoutAsking)
{
    // One sample is named with '/' and one with '\'. a.wav is found as Samples/Moved/A.WAV, below
    // its own folder and in another case.
    writeExternalInstrument(folder / "inst" / "x.zrk", {"Samples/a.wav", "Samples\\b.wav"});
    writeWav(folder / "inst" / "Samples" / "Moved" / "A.WAV");
    writeWav(folder / "inst" / "Samples" / "b.wav");
    load("inst/x.zrk");
    EXPECT_EQ(loadedZones(), 2);
    EXPECT_TRUE(dialogs->chooserTitles.isEmpty());
}

TEST_F(MissingSamples, FoundInTheRememberedFoldersWithoutAsking)
{
    writeExternalInstrument(folder / "inst" / "x.zrk", {pathText(folder / "gone" / "a.wav").toStdString()});
    writeWav(folder / "second" / "a.wav");
    // The remembered list skips the missing folder and the empty existing "first" folder, then
    // finds a.wav in "second".
    processor->settings->setValue(missingFolderKey, "/no/such;\"" + pathText(folder / "first") + "\";" +
                                                        pathText(folder / "second"));
    std::filesystem::create_directories(folder / "first");
    load("inst/x.zrk");
    EXPECT_EQ(loadedZones(), 1);
    EXPECT_TRUE(dialogs->chooserTitles.isEmpty());
}

TEST_F(MissingSamples, AsksOnceTheSearchFailsAndRemembersThePickedFolder)
{
    writeExternalInstrument(folder / "one" / "x.zrk", {"a.wav"});
    writeExternalInstrument(folder / "two" / "y.zrk", {"b.wav"});
    writeWav(folder / "library" / "drums" / "a.wav");
    writeWav(folder / "library" / "b.wav");
    std::filesystem::create_directories(folder / "empty");
    // "relative" is unusable, so the chooser starts at the empty folder, the first usable entry.
    processor->settings->setValue(missingFolderKey, "relative;" + pathText(folder / "empty"));
    dialogs->answer = FakeDialogs::Answer::pick;
    dialogs->pickedFolder = juce::File(pathText(folder / "library"));

    load("one/x.zrk");
    EXPECT_EQ(loadedZones(), 1);
    ASSERT_EQ(dialogs->chooserTitles.size(), 1);
    EXPECT_EQ(dialogs->chooserTitles[0], "Locate Sample Folder for a.wav");
    EXPECT_EQ(dialogs->chooserStarts[0], juce::File(pathText(folder / "empty")));
    // The picked folder replaces the whole remembered list rather than being appended to it.
    EXPECT_EQ(processor->settings->getValue(missingFolderKey), pathText(folder / "library"));

    // The next load finds its sample in the remembered folder without asking.
    load("two/y.zrk");
    EXPECT_EQ(loadedZones(), 1);
    EXPECT_EQ(dialogs->chooserTitles.size(), 1);
}

TEST_F(MissingSamples, ThreeFailedAnswersEndTheAsking)
{
    // With cancel answers, s1 and s2 are asked about and present.wav loads. s3 is the third failed
    // answer, so s4 is never asked about.
    writeExternalInstrument(folder / "inst" / "x.zrk",
                            {"s1.wav", "s2.wav", "present.wav", "s3.wav", "s4.wav"});
    writeWav(folder / "inst" / "present.wav");
    load("inst/x.zrk");
    EXPECT_EQ(loadedZones(), 1);
    EXPECT_EQ(dialogs->chooserTitles,
              juce::StringArray({"Locate Sample Folder for s1.wav", "Locate Sample Folder for s2.wav",
                                 "Locate Sample Folder for s3.wav"}));
    // Nothing remembered: the chooser starts at home, and cancelling changes no setting.
    EXPECT_EQ(dialogs->chooserStarts[0], juce::File::getSpecialLocation(juce::File::userHomeDirectory));
    // Cancelling never writes the key, so it stays absent.
    EXPECT_FALSE(processor->settings->containsKey(missingFolderKey));
}

TEST_F(MissingSamples, APickedFolderWithoutTheFileAnswersNothing)
{
    writeExternalInstrument(folder / "inst" / "x.zrk", {"a.wav"});
    std::filesystem::create_directories(folder / "elsewhere");
    dialogs->answer = FakeDialogs::Answer::pick;
    dialogs->pickedFolder = juce::File(pathText(folder / "elsewhere"));
    load("inst/x.zrk");
    EXPECT_EQ(loadedZones(), 0);
    EXPECT_EQ(dialogs->chooserTitles.size(), 1);
    // The picked folder is remembered even though a.wav wasn't in it. The load ends with no zones
    // after a single question.
    EXPECT_EQ(processor->settings->getValue(missingFolderKey), pathText(folder / "elsewhere"));
}

} // namespace
