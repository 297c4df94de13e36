// The built VST3 and VST2 editors shown by the headless host on the X display: the picture of the
// player, the editor opened and closed while the host renders, and the plug-in's alerts and choosers
// around the editor and the host's windows.
#include "tests/plugin/EndToEndFixture.h"
#include "tests/plugin/OtherProgramWindow.h"
#include "tests/plugin/WindowManagedDisplay.h"
#include "tests/support/InstrumentFileWriter.h"
#include "tools/host/HostScreen.h"

#include <png.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>

namespace
{
constexpr int playerWidth = 320;
constexpr int playerHeight = 200;
constexpr std::uint32_t backgroundColour = 0xFF204080;
constexpr std::uint32_t comboColour = 0xFF00C000;

// A one-colour RGBA picture as PNG bytes.
test_support::Bytes solidPng(int width, int height, std::uint32_t argb)
{
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                                 static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    test_support::Bytes bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y * width + x)]; }
};

// The host's own picture of the editor.
Picture readPng(const juce::File& file)
{
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.getFullPathName().toRawUTF8()))
        return picture;
    image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB words
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.argb.resize(static_cast<std::size_t>(picture.width * picture.height));
    if (!png_image_finish_read(&image, nullptr, picture.argb.data(), 0, nullptr))
        return {};
    return picture;
}

std::vector<char> contentOf(const juce::File& file)
{
    std::ifstream stream(file.getFullPathName().toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The editor tests need an X display; without one they are skipped.
class OnDisplayPluginTest : public end_to_end::InstalledPluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(InstalledPluginTest::SetUp());
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (the test script runs these under xvfb-run)";
    }
};

class EditorEndToEnd : public OnDisplayPluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OnDisplayPluginTest::SetUp());
        if (IsSkipped())
            return;

        test_support::InstrumentFile file;
        file.instrumentName = "Pictured";
        file.backgroundImage = solidPng(playerWidth, playerHeight, backgroundColour);
        file.layoutXml =
            "<Player width=\"" + std::to_string(playerWidth) + "\" height=\"" + std::to_string(playerHeight) +
            "\"><Combo x=\"40\" y=\"40\" width=\"120\" height=\"24\" 2=\"999\" 16780132=\"FF00C000\"/>"
            "</Player>";
        auto& zone =
            file.addGroup("G").addZone("s", test_support::SampleRecord::mono(std::vector<float>(4096, 0.5f)));
        zone.record.loopMode = 2;
        const auto folder = defaultInstrumentFolder();
        ASSERT_TRUE(folder.createDirectory());
        file.writeTo(folder.getChildFile("Pictured.zrk").getFullPathName().toStdString());
    }

    // The editor pictured once the player is built (it then has the layout's size).
    std::vector<std::string> pictureArguments(const juce::File& png) const
    {
        return {"--editor-picture", png.getFullPathName().toStdString(),
                "--editor-size",    std::to_string(playerWidth) + "x" + std::to_string(playerHeight),
                "--editor-seconds", "60"};
    }
};

TEST_P(EditorEndToEnd, ShowsThePlayerOfTheLoadedInstrument)
{
    const auto png = home.getChildFile("player.png");
    const auto run = host(pictureArguments(png), {}, true);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run["editor-width"], std::to_string(playerWidth));
    EXPECT_EQ(run["editor-height"], std::to_string(playerHeight));

    const auto picture = readPng(png);
    ASSERT_EQ(picture.width, playerWidth);
    ASSERT_EQ(picture.height, playerHeight);
    EXPECT_EQ(picture.at(5, 5), backgroundColour);
    EXPECT_EQ(picture.at(300, 180), backgroundColour);
    EXPECT_EQ(picture.at(50, 52), comboColour);
}

TEST_P(EditorEndToEnd, OpensAndClosesTheEditorWhileRenderingWithoutChangingTheOutput)
{
    auto render = [&](const char* name, bool cycling)
    {
        const auto wav = home.getChildFile(name);
        auto arguments = pictureArguments(home.getChildFile("before.png"));
        arguments.insert(arguments.end(), {"--render", wav.getFullPathName().toStdString(), "--notes",
                                           "C4:100:0:0.5,E4:90:0.6:0.5,G4:80:1.2:0.5", "--seconds", "2"});
        if (cycling)
            arguments.insert(arguments.end(), {"--editor-cycles", "20"});
        const auto run = host(arguments, {}, true);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        if (cycling)
        {
            EXPECT_EQ(run["editor-cycles"], "20");
        }
        EXPECT_NE(run["render-peak"], "0");
        return contentOf(wav);
    };
    const auto reference = render("reference.wav", false);
    const auto cycled = render("cycled.wav", true);
    ASSERT_FALSE(reference.empty());
    EXPECT_TRUE(cycled == reference);
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorEndToEnd, end_to_end::pluginBuilds(), end_to_end::nameOf);

// The editor of an instrument whose layout cannot be built, opened by the host: the build's alert must
// come on screen, and neither opening nor closing the editor may stall the host. Another program on the
// display shows a window of the alert's title meanwhile (as the other format's run of this test may):
// the host must wait for the plug-in's own alert and leave the other program's window alone.
class EditorLayoutAlertEndToEnd : public OnDisplayPluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OnDisplayPluginTest::SetUp());
        if (IsSkipped())
            return;
        ASSERT_TRUE(defaultInstrumentFolder().createDirectory());
    }

    // The instrument folder holds this one instrument alone.
    void install(const std::string& layoutXml) const
    {
        test_support::InstrumentFile file;
        file.instrumentName = "Unbuilt";
        file.layoutXml = layoutXml;
        file.addGroup("G").addZone("s", test_support::SampleRecord::mono(std::vector<float>(512, 0.5f)));
        file.writeTo(defaultInstrumentFolder().getChildFile("Unbuilt.zrk").getFullPathName().toStdString());
    }
};

TEST_P(EditorLayoutAlertEndToEnd, ShowsTheAlertOfALayoutThatCannotBeBuiltWithoutStallingTheHost)
{
    // A stalled host is ended after this long; opening, showing the alert and closing take a moment.
    constexpr int hostTimeoutSeconds = 40;
    const struct
    {
        const char* what;
        std::string layoutXml;
        const char* alertTitle;
    } cases[] = {
        {"empty layout", "", "Layout XML Format Error"},
        {"document type declaration", "<!DOCTYPE Player [<!ENTITY e \"&e;\">]><Player>&e;</Player>",
         "Layout XML Format Error"},
        {"root is not a player", "<Skin width=\"320\" height=\"200\"/>", "Vorna Sampler Player"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        install(c.layoutXml);
        OtherProgramWindow otherProgramWindow(c.alertTitle);
        ASSERT_TRUE(otherProgramWindow.isShown());
        const auto run = host({"--await-load", "--editor-window", c.alertTitle, "--editor-seconds", "15"}, {},
                              true, hostTimeoutSeconds);
        ASSERT_FALSE(run.timedOut) << "the host stalled\n" << run.output << run.errors;
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run["editor-window"], c.alertTitle);
        EXPECT_FALSE(otherProgramWindow.wasAskedToClose());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorLayoutAlertEndToEnd, end_to_end::pluginBuilds(), end_to_end::nameOf);

// Load prompts: instruments whose load raises the alert or the sample folder chooser, as the folder's
// only instrument, which the plug-in loads as it starts.
constexpr const char* loadFailureTitle = "QUILTON Zezuduv v1";
constexpr const char* chooserTitle = "Locate Sample Folder for gone.wav";

void writeOnlyInstrument(const juce::File& folder, const test_support::InstrumentFile& file)
{
    file.writeTo(folder.getChildFile("Only.zrk").getFullPathName().toStdString());
}

// An instrument whose load fails: its head is not an instrument's.
void installDamaged(const juce::File& folder)
{
    test_support::InstrumentFile file;
    file.magic = "ZRKX";
    writeOnlyInstrument(folder, file);
}

// An instrument whose one sample is nowhere: its load asks for the sample's folder.
void installMissingSample(const juce::File& folder)
{
    test_support::InstrumentFile file;
    file.embeddedSamples = 0;
    file.addGroup("G").addZone("gone.wav");
    writeOnlyInstrument(folder, file);
}

// Held by one test process at a time, across the processes ctest runs at once.
class ClickLock
{
public:
    ClickLock()
        : descriptor(::open((juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName() +
                             "/sampler-e2e-clicks.lock")
                                .toRawUTF8(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (descriptor >= 0)
            ::flock(descriptor, LOCK_EX);
    }
    ~ClickLock()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    ClickLock(const ClickLock&) = delete;
    ClickLock& operator=(const ClickLock&) = delete;

private:
    int descriptor;
};

// The editor closed while one of the plug-in's alerts or choosers is up, then the plug-in closed, by a
// host that keeps Xlib's default X error handler (it ends on any X error). The editor must go at once:
// kept past the host's close, it would draw into and destroy windows that have gone. An alert of the
// player goes with the editor; an alert or chooser of a load stays up until the plug-in closes, also
// when the editor opens while it is up. Each case runs many times, a few hosts at once, since what a
// late editor does can depend on timing.
class EditorClosedUnderAWindowEndToEnd : public OnDisplayPluginTest
{
protected:
    static constexpr int repeatedRuns = 16;
    static constexpr int repeatedRunsAtOnce = 4;
    static constexpr int clickedRuns = 3;
    static constexpr int hostTimeoutSeconds = 60;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OnDisplayPluginTest::SetUp());
        if (IsSkipped())
            return;
        ASSERT_TRUE(defaultInstrumentFolder().createDirectory());
    }

    void installLayout(const std::string& layoutXml) const
    {
        test_support::InstrumentFile file;
        file.layoutXml = layoutXml;
        file.addGroup("G").addZone("s", test_support::SampleRecord::mono(std::vector<float>(512, 0.5f)));
        writeOnlyInstrument(defaultInstrumentFolder(), file);
    }

    // Runs the host `runs` times, `runsAtOnce` at a time, each with a HOME of its own, and expects every
    // run to end cleanly with the window titled `title` shown as `windowAfterEditor` says once the
    // editor has closed.
    void expectCleanRuns(std::vector<std::string> arguments, const std::string& title,
                         const std::string& windowAfterEditor, int runs = repeatedRuns,
                         int runsAtOnce = repeatedRunsAtOnce) const
    {
        arguments.insert(arguments.begin(), {"--plugin", pluginPath()});
        arguments.insert(arguments.end(),
                         {"--editor-window", title, "--close-editor-first", "--editor-seconds", "20"});
        for (int first = 0; first < runs; first += runsAtOnce)
        {
            std::vector<std::future<HostRun>> batch;
            for (int run = first; run < std::min(runs, first + runsAtOnce); ++run)
            {
                const auto runHome = home.getChildFile("run" + std::to_string(run));
                runHome.createDirectory();
                batch.push_back(std::async(std::launch::async,
                                           [arguments, runHome]
                                           {
                                               return runHost(arguments, runHome.getFullPathName().toStdString(),
                                                              {}, hostTimeoutSeconds, true);
                                           }));
            }
            for (auto& pending : batch)
            {
                const auto run = pending.get();
                ASSERT_FALSE(run.timedOut) << "the host stalled\n" << run.output << run.errors;
                ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
                ASSERT_EQ(run["editor-window"], title);
                ASSERT_EQ(run["window-after-editor"], windowAfterEditor);
            }
        }
    }

    // Runs the host with a click into the editor, one run at a time and never beside another test's
    // clicks (the lock is shared by the test processes): the click gives a window of the plug-in the X
    // input focus, and on a bare X server any other program's window that checks its focus asks the
    // server about the focused window, which fails when that window is going away at the same moment.
    void expectCleanClickedRuns(const std::vector<std::string>& arguments, const std::string& title) const
    {
        const ClickLock lock;
        expectCleanRuns(arguments, title, "gone", clickedRuns, 1);
    }

    // A player whose controls open the editor's chooser and menus: the "Load Instrument" button, and
    // the labels of the instrument's and the current group's names.
    void installControls() const
    {
        installLayout("<Player width=\"320\" height=\"200\">"
                      "<Button x=\"10\" y=\"10\" width=\"100\" height=\"30\" 2=\"3\"/>"
                      "<Label x=\"10\" y=\"60\" width=\"100\" height=\"30\" 2=\"1\"/>"
                      "<Label x=\"10\" y=\"110\" width=\"100\" height=\"30\" 2=\"2\"/>"
                      "</Player>");
    }
    static constexpr const char* loadButton = "60,25";
    static constexpr const char* instrumentLabel = "60,75";
    static constexpr const char* groupLabel = "60,125";
    // The "Choose folder..." button of the editor without instruments.
    static constexpr const char* chooseFolderButton = "300,125";
    // The framework's popup menus are windows of this title.
    static constexpr const char* menuTitle = "menu";
};

TEST_P(EditorClosedUnderAWindowEndToEnd, ClosesTheAlertOfALayoutThatDoesNotParseWithTheEditor)
{
    installLayout("");
    expectCleanRuns({"--await-load"}, "Layout XML Format Error", "gone");
}

TEST_P(EditorClosedUnderAWindowEndToEnd, ClosesTheAlertOfALayoutWithoutAPlayerWithTheEditor)
{
    installLayout("<Skin width=\"320\" height=\"200\"/>");
    expectCleanRuns({"--await-load"}, "Vorna Sampler Player", "gone");
}

TEST_P(EditorClosedUnderAWindowEndToEnd, KeepsTheLoadFailureAlertUpUntilThePluginCloses)
{
    installDamaged(defaultInstrumentFolder());
    expectCleanRuns({}, loadFailureTitle, "shown");
}

TEST_P(EditorClosedUnderAWindowEndToEnd, KeepsTheLoadFailureAlertUpWhenTheEditorOpensOverIt)
{
    installDamaged(defaultInstrumentFolder());
    expectCleanRuns({"--await-window", loadFailureTitle}, loadFailureTitle, "shown");
}

TEST_P(EditorClosedUnderAWindowEndToEnd, KeepsTheMissingSampleChooserUpUntilThePluginCloses)
{
    installMissingSample(defaultInstrumentFolder());
    expectCleanRuns({}, chooserTitle, "shown");
}

TEST_P(EditorClosedUnderAWindowEndToEnd, KeepsTheMissingSampleChooserUpWhenTheEditorOpensOverIt)
{
    installMissingSample(defaultInstrumentFolder());
    expectCleanRuns({"--await-window", chooserTitle}, chooserTitle, "shown");
}

TEST_P(EditorClosedUnderAWindowEndToEnd, ClosesTheInstrumentFolderChooserWithTheEditor)
{
    expectCleanClickedRuns({"--editor-click", chooseFolderButton}, "Locate instrument folder");
}

TEST_P(EditorClosedUnderAWindowEndToEnd, ClosesTheLoadInstrumentChooserWithTheEditor)
{
    installControls();
    expectCleanClickedRuns({"--await-load", "--editor-click", loadButton}, "Load Instrument");
}

TEST_P(EditorClosedUnderAWindowEndToEnd, ClosesTheInstrumentMenuWithTheEditor)
{
    installControls();
    expectCleanClickedRuns({"--await-load", "--editor-click", instrumentLabel}, menuTitle);
}

TEST_P(EditorClosedUnderAWindowEndToEnd, ClosesTheGroupMenuWithTheEditor)
{
    installControls();
    expectCleanClickedRuns({"--await-load", "--editor-click", groupLabel}, menuTitle);
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorClosedUnderAWindowEndToEnd, end_to_end::pluginBuilds(),
                         end_to_end::nameOf);

// A load's alert or sample folder chooser that comes up as the host loads its session, under a real
// window manager (openbox, on an X server of the test's own): once the prompt is up, the host shows its
// main window over the whole screen (as a host's main window appears once its session has loaded),
// then opens the editor. After each step the prompt must be on top of every window; and as the editor
// opens, the prompt must not take the input focus from the host's windows when it comes to the front.
// The load waits for the chooser's answer: a prompt under the host's window would keep it waiting with
// nothing on the screen to say why.
class LoadPromptAboveTheHostEndToEnd : public end_to_end::InstalledPluginTest
{
protected:
    static constexpr int hostTimeoutSeconds = 90;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(InstalledPluginTest::SetUp());
        ASSERT_TRUE(defaultInstrumentFolder().createDirectory());
        ASSERT_TRUE(display.isManaged()) << display.problem();
    }

    void expectAboveTheHostUntilAnswered(const std::string& title) const
    {
        const auto run = host({"--await-window", title, "--main-window", "--report-stacking",
                               "--editor-window", title, "--editor-seconds", "20"},
                              {}, true, hostTimeoutSeconds);
        ASSERT_FALSE(run.timedOut) << "the host stalled\n" << run.output << run.errors;
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
        for (const std::string step : {"window", "main-window", "editor"})
            EXPECT_EQ(run["top-window " + step], title) << "after the step " << step << "\n" << run.output;
        // The host's main window has the focus before the editor opens: bringing the prompt to the front
        // must not take it.
        EXPECT_EQ(run["focus-window main-window"], HostScreen::mainWindowTitle) << run.output;
        EXPECT_NE(run["focus-window editor"], title) << run.output;
        EXPECT_EQ(run["editor-window"], title);
    }

    const WindowManagedDisplay display;
};

TEST_P(LoadPromptAboveTheHostEndToEnd, KeepsTheLoadFailureAlertAboveTheHostsWindows)
{
    installDamaged(defaultInstrumentFolder());
    expectAboveTheHostUntilAnswered(loadFailureTitle);
}

TEST_P(LoadPromptAboveTheHostEndToEnd, KeepsTheMissingSampleChooserAboveTheHostsWindows)
{
    installMissingSample(defaultInstrumentFolder());
    expectAboveTheHostUntilAnswered(chooserTitle);
}

INSTANTIATE_TEST_SUITE_P(Formats, LoadPromptAboveTheHostEndToEnd, end_to_end::pluginBuilds(),
                         end_to_end::nameOf);

} // namespace
