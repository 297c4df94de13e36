// The editor's shell on a real processor: the empty-list panel, the delayed loading overlay, the
// reload after a failed load, and the menus and choosers (through recording dialogs).
#include "editor/CLoadingComponent.h"
#include "plugin/SettingsFile.h"
#include "shell/InstrumentMenu.h"
#include "tests/shell/EditorTestSupport.h"

namespace
{
using namespace editor_test;

juce::File pluginFolder()
{
    // In this test program the processor's code is part of the executable.
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
}

// Builds a synthetic mouse event whose event component and originator are both the given
// component, pressed and dated at the same instant, with the given click count; the tests pass 1
// for a press and 2 for a double click and hand it straight to the editor's mouse handlers.
juce::MouseEvent mouseEventOn(juce::Component& component, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, {}, now, clicks, false);
}

// Waits, without running the message loop, until the job has done its engine work: the editor's
// timers cannot fire meanwhile.
bool waitUntilNotLoading(const CTQR& processor)
{
    // A thirty-second deadline on the high-resolution counter, so a load that never ends makes the
    // caller's ASSERT fail instead of hanging the test program.
    const double end = juce::Time::getMillisecondCounterHiRes() + 30000.0;
    while (processor.isLoading())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        // Only yields, never pumps messages, so neither the editor's timers nor the message-thread
        // end of the load can run while this waits.
        juce::Thread::yield();
    }
    return true;
}

TEST_F(EditorTest, WithoutInstrumentsShowsThePanelUntilAChosenFolderHoldsSome)
{
    openEditor();
    auto* panel = editor->getNoInstrumentsPanel();
    ASSERT_NE(panel, nullptr);
    // With no instruments the editor keeps its default 600 by 250 size; the panel fills it, the
    // label takes the top 190 pixels and the 150-wide button is centred: (600 - 150) / 2 = 225.
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 600, 250));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(player().isVisible());
    EXPECT_EQ(panel->getBounds(), editor->getLocalBounds());
    ASSERT_EQ(panel->getNumChildComponents(), 2);
    auto* label = dynamic_cast<juce::Label*>(panel->getChildComponent(0));
    auto* button = dynamic_cast<juce::TextButton*>(panel->getChildComponent(1));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(label->getText(), "Cannot find any instruments.");
    EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(0, 0, 600, 190));
    EXPECT_EQ(label->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ(button->getButtonText(), "Choose folder...");
    EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(225, 110, 150, 30));

    // Each call clears the recorded choosers so that the size check counts only the one opened by
    // this click, answers it with the given file, then pumps until the processor is idle so any
    // scan or load that the answer started has finished before the caller checks.
    const auto choose = [&](const juce::File& answer)
    {
        dialogs->choosers.clear();
        button->onClick();
        ASSERT_EQ(dialogs->choosers.size(), 1u);
        const auto& chooser = dialogs->choosers.front();
        EXPECT_EQ(chooser.title, "Locate instrument folder");
        EXPECT_EQ(chooser.startFolder, juce::File::getSpecialLocation(juce::File::userHomeDirectory));
        EXPECT_EQ(chooser.pattern, "*");
        EXPECT_TRUE(chooser.folders);
        chooser.done(answer);
        ASSERT_TRUE(pumpUntilIdle(*processor));
    };

    // Cancelled, a folder that does not exist, a folder without instruments: the panel stays.
    const auto empty = juce::File(library_test::pathText(folder / "empty"));
    ASSERT_TRUE(empty.createDirectory());
    // A default-constructed juce::File is the cancelled answer; none of the three answers may load
    // anything, so the program count stays 0.
    for (const auto& answer : {juce::File(), juce::File(library_test::pathText(folder / "missing")), empty})
    {
        choose(answer);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(processor->getNumPrograms(), 0);
    }

    // Only once the folder holds an instrument does choosing it load one: the panel hides, the
    // editor takes that layout's 320 by 200 size and the meter timer starts.
    writeTestInstrument(folder / "lib" / "Test.zrk", layoutOf("", 320, 200));
    choose(juce::File(library_test::pathText(folder / "lib")));
    EXPECT_EQ(processor->getNumPrograms(), 1);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(player().isVisible());
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 320, 200));
    EXPECT_TRUE(editor->isTimerRunning(CTQRGUI::meterTimerId));
}

TEST_F(EditorTest, LoadingOverlayShowsOnlyWhenALoadStillRunsAfterOneSecond)
{
    loadInstrument(layoutOf("", 320, 200));
    openEditor();
    auto* overlay = editor->getLoadingView();
    EXPECT_FALSE(overlay->isVisible());

    // A manual-reset event: once signalled, every later wait returns at once, so later loads in
    // this test are not held. Until then the hook blocks the engine load for up to 60 seconds,
    // keeping isLoading true while the test drives the timer by hand.
    juce::WaitableEvent gate(true);
    processor->beforeEngineLoadForTesting = [&](const juce::String&) { gate.wait(60000); };
    // The last argument is the colour that the processor puts on the overlay's background as soon
    // as the load starts.
    writeTestInstrument(folder / "Slow.zrk", layoutOf("", 300, 180), {"A"}, "Slow", 0xFF804020);
    processor->loadInstrument(-1, library_test::pathText(folder / "Slow.zrk"));

    // The processor tints the overlay and arms the one-second timer; the overlay is not shown yet.
    EXPECT_EQ(overlay->getBackgroundColour(), juce::Colour(0xFF804020));
    EXPECT_TRUE(editor->isTimerRunning(CTQRGUI::loadingViewTimerId));
    EXPECT_EQ(editor->getTimerInterval(CTQRGUI::loadingViewTimerId), 1000);
    EXPECT_FALSE(overlay->isVisible());

    // The timer ends while the load still runs: the overlay covers the editor, and the timer is done.
    editor->timerCallback(CTQRGUI::loadingViewTimerId);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->getParentComponent(), editor.get());
    EXPECT_EQ(overlay->getBounds(), editor->getLocalBounds());
    EXPECT_FALSE(editor->isTimerRunning(CTQRGUI::loadingViewTimerId));

    // Progress reported meanwhile reaches the overlay through the editor's notice timer.
    processor->loadProgress(0.25f, {}, {});
    // takeNotices runs the editor's notice handling, which is what carries the progress posted by
    // loadProgress to the overlay.
    takeNotices();
    EXPECT_EQ(overlay->progress, 0.25);

    // Releasing the gate lets the load finish; its end hides the overlay and resizes the editor to
    // the Slow layout's 300 by 180.
    gate.signal();
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 300, 180));

    // A load that has done its work when the timer ends never shows the overlay.
    processor->loadInstrument(-1, library_test::pathText(folder / "Test.zrk"));
    EXPECT_TRUE(editor->isTimerRunning(CTQRGUI::loadingViewTimerId));
    // The engine work ends before the timer fires: the callback, called by hand, sees that the
    // load has done its work and leaves the overlay hidden; the pump then runs the load's end,
    // which brings the size back to 320 by 200.
    ASSERT_TRUE(waitUntilNotLoading(*processor));
    editor->timerCallback(CTQRGUI::loadingViewTimerId);
    EXPECT_FALSE(overlay->isVisible());
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(editor->isTimerRunning(CTQRGUI::loadingViewTimerId));
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 320, 200));
}

TEST_F(EditorTest, OpenedDuringALoadShowsTheOverlayAtOnceAndThePlayerWhenItEnds)
{
    juce::WaitableEvent gate(true);
    processor->beforeEngineLoadForTesting = [&](const juce::String&) { gate.wait(60000); };
    writeTestInstrument(folder / "Test.zrk", layoutOf("", 320, 200));
    // Setting the folder starts a load that the gate holds, so the editor is created while the
    // processor is still loading.
    processor->setInstrumentFolder(library_test::pathText(folder.path()));
    ASSERT_TRUE(processor->isLoading());

    openEditor();
    EXPECT_TRUE(editor->getLoadingView()->isVisible());
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 600, 250));
    // No player exists yet, so the meter timer stays off until the held load ends and the player
    // is built.
    EXPECT_FALSE(editor->isTimerRunning(CTQRGUI::meterTimerId));

    gate.signal();
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_FALSE(editor->getLoadingView()->isVisible());
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 320, 200));
    EXPECT_TRUE(editor->isTimerRunning(CTQRGUI::meterTimerId));
}

TEST_F(EditorTest, ReloadsTheCurrentInstrumentWhenTheLastLoadFailed)
{
    loadInstrument(layoutOf("", 320, 200));
    // Three bytes that are not an instrument, so this load fails and lastLoadSucceeded becomes
    // false.
    test_support::writeFile(folder / "Bad.zrk", {'b', 'a', 'd'});
    processor->loadInstrument(-1, library_test::pathText(folder / "Bad.zrk"));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    ASSERT_FALSE(processor->lastLoadSucceeded);

    openEditor();
    // Opening the editor after a failed load at once starts a reload, which leaves the previously
    // loaded instrument as the pending path and restores its size.
    EXPECT_TRUE(processor->isLoading());
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_TRUE(processor->lastLoadSucceeded);
    EXPECT_EQ(processor->pendingInstrumentPath.get(), library_test::pathText(folder / "Test.zrk"));
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 320, 200));
}

TEST_F(EditorTest, AnEditorOpenedBeforeTheEndOfALoadIsFinishedRaisesItsLayoutAlertOnce)
{
    // The layout text is an unterminated XML tag, so building the player raises a "Layout XML
    // Format Error" alert.
    writeTestInstrument(folder / "Broken.zrk", "<Player width=\"100\"", {"A"});
    const auto path = library_test::pathText(folder / "Broken.zrk");
    processor->loadInstrument(-1, path);
    // The engine work ends; the load's end is finished only once this thread runs the message loop.
    ASSERT_TRUE(library_test::loadedWithoutTheMessageLoop(*processor, path));

    // The editor builds the loaded instrument's player, and with it raises the layout's alert, which
    // waits until the editor is on screen; the load's end builds nothing more.
    openEditor();
    // Joins the titles of the alerts the player holds until it is on screen; the same single title
    // before and after the pump shows that the load's end built nothing more.
    const auto alerts = [this] { return player().pendingAlertTitles().joinIntoString(", "); };
    EXPECT_EQ(alerts(), "Layout XML Format Error");
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(alerts(), "Layout XML Format Error");

    // The next load builds again.
    writeTestInstrument(folder / "AlsoBroken.zrk", "<Player width=\"100\"", {"A"});
    processor->loadInstrument(-1, library_test::pathText(folder / "AlsoBroken.zrk"));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    // The second broken instrument builds a new player and appends its own alert, giving two
    // titles.
    EXPECT_EQ(alerts(), "Layout XML Format Error, Layout XML Format Error");
}

TEST_F(EditorTest, ALayoutThatDoesNotParseKeepsTheEditorsSize)
{
    // The first build fails: the editor keeps its own size.
    juce::WaitableEvent gate(true);
    processor->beforeEngineLoadForTesting = [&](const juce::String&) { gate.wait(60000); };
    writeTestInstrument(folder / "Broken.zrk", "<Player width=\"100\"", {"A"});
    processor->loadInstrument(-1, library_test::pathText(folder / "Broken.zrk"));
    openEditor();
    juce::StringArray alerts;
    // The handler is installed while the gate still holds the load, so it is in place before the
    // layout is built and the alert is raised.
    player().alertHandler = [&](const juce::String& title, const juce::String&) { alerts.add(title); };
    gate.signal();
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(alerts, juce::StringArray({"Layout XML Format Error"}));
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 600, 250));

    // A later one keeps the size of the last player.
    writeTestInstrument(folder / "Good.zrk", layoutOf("<Label 2=\"1\"/>", 320, 200), {"A"});
    processor->loadInstrument(-1, library_test::pathText(folder / "Good.zrk"));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 320, 200));
    // Loading the broken file again raises a second alert but keeps Good's 320 by 200 size; the
    // rebuilt player has no label, since the layout did not parse.
    processor->loadInstrument(-1, library_test::pathText(folder / "Broken.zrk"));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(alerts.size(), 2);
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 320, 200));
    EXPECT_TRUE(player().labels.isEmpty());
}

TEST(InstrumentMenu, IsFlatForOneFolderAndHasASubMenuPerFolderOtherwise)
{
    // Linux splits paths only at a slash, so a backslash stays part of a name; Windows splits at
    // either character.
    constexpr const char* linuxSeparators = "/";
    constexpr const char* windowsSeparators = "\\/";
    // Each case gives the entries as path and display name, the path to tick, the separator set,
    // and the flattened items as sub-menu name, id, text and tick. Ids follow list order even when
    // grouping reorders the items: in the second case Strings holds ids 1 and 3 and B holds 2. A
    // sub-menu is named after the parent folder with its extension dropped, so
    // "Strings.instruments" gives "Strings"; a file at the Linux root lands at the top level, but
    // one in a Windows drive root goes under "C:".
    const struct
    {
        const char* what;
        std::vector<InstrumentMenuEntry> entries;
        const char* current;
        const char* separators;
        std::vector<MenuItem> expected;
    } cases[] = {
        {"one folder: flat, ids in list order, the current one ticked",
         {{"/lib/a.zrk", "Alpha"}, {"/lib/b.zrk", "Beta"}},
         "/lib/b.zrk",
         linuxSeparators,
         {{"", 1, "Alpha", false}, {"", 2, "Beta", true}}},
        {"two folders: a sub-menu each in first-met order, named without the extension",
         {{"/lib/Strings.instruments/a.zrk", "A"},
          {"/lib/B/b.zrk", "B"},
          {"/lib/Strings.instruments/c.zrk", ""}},
         "/lib/B/b.zrk",
         linuxSeparators,
         {{"Strings", 1, "A", false}, {"Strings", 3, "", false}, {"B", 2, "B", true}}},
        {"names differing only in case keep their own ids",
         {{"/lib/a.zrk", "lower"}, {"/lib/A.zrk", "upper"}},
         "/lib/A.zrk",
         linuxSeparators,
         {{"", 1, "lower", false}, {"", 2, "upper", true}}},
        {"a file in the root folder",
         {{"/r.zrk", "R"}, {"/x/y.zrk", "Y"}},
         "",
         linuxSeparators,
         {{"", 1, "R", false}, {"x", 2, "Y", false}}},
        {"no files: an empty menu", {}, "", linuxSeparators, {}},
        {"a backslash is part of a Linux file name",
         {{"/lib/a\\b.zrk", "AB"}, {"/lib/c.zrk", "C"}},
         "",
         linuxSeparators,
         {{"", 1, "AB", false}, {"", 2, "C", false}}},
        {"Windows: one folder is a flat menu",
         {{"C:\\Lib\\a.zrk", "Alpha"}, {"C:\\Lib\\b.zrk", "Beta"}},
         "C:\\Lib\\a.zrk",
         windowsSeparators,
         {{"", 1, "Alpha", true}, {"", 2, "Beta", false}}},
        {"Windows: a sub-menu per folder, either separator",
         {{"C:\\Lib\\Strings.instruments\\a.zrk", "A"},
          {"D:/Keys/k.zrk", "K"},
          {"C:\\Lib\\Strings.instruments/c.zrk", "C"},
          {"\\\\server\\share\\Pads\\p.zrk", "P"}},
         "",
         windowsSeparators,
         {{"Strings", 1, "A", false},
          {"Strings", 3, "C", false},
          {"Keys", 2, "K", false},
          {"Pads", 4, "P", false}}},
        {"Windows: a file in a drive's root folder",
         {{"C:\\r.zrk", "R"}, {"C:\\x\\y.zrk", "Y"}},
         "",
         windowsSeparators,
         {{"C:", 1, "R", false}, {"x", 2, "Y", false}}},
    };
    // Streaming the description names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(itemsOf(makeInstrumentMenu(c.entries, c.current, c.separators)), c.expected) << c.what;
}

TEST_F(EditorTest, LabelsAndButtonsOpenTheMenusAndChoosers)
{
    // Label code 1 is the instrument label, label code 2 the group label, and button code 3 the
    // "Load Instrument" button.
    const std::string controls = "<Label 2=\"1\"/><Label x=\"60\" 2=\"2\"/><Button x=\"120\" 2=\"3\"/>";
    writeTestInstrument(folder / "Second.zrk", layoutOf(controls), {"A"}, "Second");
    // Second.zrk is loaded with three groups; Test.zrk is then written and the folder set, so the
    // instrument menu lists both, with Second ticked as the current one.
    ASSERT_NO_FATAL_FAILURE(loadInstrument(layoutOf(controls), {"A", "B", "C"}, "Second.zrk", "Second"));
    writeTestInstrument(folder / "Test.zrk", layoutOf(controls));
    processor->setInstrumentFolder(library_test::pathText(folder.path()));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    openEditor();
    // Each load rebuilds the player: its controls are looked up afresh every time.
    const auto instrumentLabel = [&]() -> juce::Label& { return control(player().labels, 1); };
    const auto second = library_test::pathText(folder / "Second.zrk");
    const auto test = library_test::pathText(folder / "Test.zrk");

    // Instrument menu: a click on the instrument label; a dismissed menu does nothing.
    editor->mouseDown(mouseEventOn(instrumentLabel(), 1));
    ASSERT_EQ(dialogs->menus.size(), 1u);
    EXPECT_EQ(itemsOf(dialogs->menus[0].menu),
              (std::vector<MenuItem>{{"", 1, "Second", true}, {"", 2, "Test Instrument", false}}));
    // An id of 0 is a dismissed menu and starts no load; id 2 picks the second entry, Test.zrk.
    dialogs->menus[0].done(0);
    EXPECT_FALSE(processor->isLoading());
    dialogs->menus[0].done(2);
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(processor->currentInstrumentPath.get(), test);

    // Group menu: a click on the group label; the choice makes that group the only active one.
    editor->mouseDown(mouseEventOn(control(player().labels, 2), 1));
    ASSERT_EQ(dialogs->menus.size(), 2u);
    EXPECT_EQ(itemsOf(dialogs->menus[1].menu),
              (std::vector<MenuItem>{{"", 1, "A", true}, {"", 2, "B", false}, {"", 3, "C", false}}));
    // Id 3 picks group "C", which is group index 2 counted from zero.
    dialogs->menus[1].done(3);
    EXPECT_EQ(engine().getActiveGroups(), std::vector<MGroup*>{engine().getGroup(2)});
    EXPECT_EQ(engine().getCurrentGroupIndex(), 2);

    // "Open Instrument": a double click on the instrument label; it remembers the chosen file's folder.
    ASSERT_TRUE(processor->settings->getValue(openInstrumentFolderKey).isEmpty());
    editor->mouseDoubleClick(mouseEventOn(instrumentLabel(), 2));
    ASSERT_EQ(dialogs->choosers.size(), 1u);
    EXPECT_EQ(dialogs->choosers[0].title, "Open Instrument");
    EXPECT_EQ(dialogs->choosers[0].startFolder, pluginFolder());
    EXPECT_EQ(dialogs->choosers[0].pattern, "*.zrk");
    EXPECT_FALSE(dialogs->choosers[0].folders);
    writeTestInstrument(folder / "elsewhere" / "Third.zrk", layoutOf(controls), {"A"}, "Third");
    dialogs->choosers[0].done(juce::File(library_test::pathText(folder / "elsewhere" / "Third.zrk")));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(processor->currentInstrumentPath.get(),
              library_test::pathText(folder / "elsewhere" / "Third.zrk"));
    EXPECT_EQ(processor->settings->getValue(openInstrumentFolderKey),
              library_test::pathText(folder / "elsewhere"));
    // A double click anywhere but on the instrument label opens no chooser, so the count stays at
    // 1.
    editor->mouseDoubleClick(mouseEventOn(*editor->getPlayerView(), 2)); // not the label: nothing
    ASSERT_EQ(dialogs->choosers.size(), 1u);

    // "Load Instrument": button code 3, always from the plug-in's folder, remembering nothing.
    editor->buttonClicked(&control(player().buttons, 3));
    ASSERT_EQ(dialogs->choosers.size(), 2u);
    EXPECT_EQ(dialogs->choosers[1].title, "Load Instrument");
    EXPECT_EQ(dialogs->choosers[1].startFolder, pluginFolder());
    EXPECT_EQ(dialogs->choosers[1].pattern, "*.zrk");
    // An empty file is a cancelled chooser and loads nothing; choosing Second.zrk afterwards loads
    // it but leaves the remembered folder unchanged.
    dialogs->choosers[1].done({});
    EXPECT_FALSE(processor->isLoading());
    dialogs->choosers[1].done(juce::File(second));
    ASSERT_TRUE(pumpUntilIdle(*processor));
    EXPECT_EQ(processor->currentInstrumentPath.get(), second);
    EXPECT_EQ(processor->settings->getValue(openInstrumentFolderKey),
              library_test::pathText(folder / "elsewhere"));

    // The next "Open Instrument" starts where the last choice was made.
    editor->mouseDoubleClick(mouseEventOn(instrumentLabel(), 2));
    ASSERT_EQ(dialogs->choosers.size(), 3u);
    // The third chooser starts in "elsewhere", the folder of the file chosen through "Open
    // Instrument".
    EXPECT_EQ(dialogs->choosers[2].startFolder, juce::File(library_test::pathText(folder / "elsewhere")));
}

} // namespace
