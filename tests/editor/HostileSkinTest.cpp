// Damaged and hostile skins, each carried by a real instrument file that the engine loads, built into
// a real player view: every one ends in a clean failure or a capped result, and the view still draws.

#include "editor/skindata/WebLink.h"
#include "tests/editor/PlayerViewFixture.h"
#include "tests/support/InstrumentFileWriter.h"
#include "tests/support/TempFolder.h"

namespace
{
using skin_test::Bytes;

// One case: the layout XML and background bytes written into the instrument file, and the check
// run on the fixture once the view is built.
struct HostileSkin
{
    const char* name;
    std::string layout;
    Bytes background;
    std::function<void(PlayerViewTest&)> check;
};

// Joins count copies of text; reserve sizes the string once.
std::string repeated(const std::string& text, int count)
{
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// The first length bytes, or all of them when length is past the end.
Bytes cut(const Bytes& bytes, std::size_t length)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
}

std::vector<HostileSkin> hostileSkins()
{
    // The 64 x 64 picture is red on its left half and blue on its right, so a decoded image can be
    // told apart.
    const auto quarters = skin_test::picture(
        64, 64, [](int x, int) { return x < 32 ? juce::Colours::red : juce::Colours::blue; });
    const auto png = skin_test::pngBytes(quarters);
    auto badChecksum = png;
    const std::string idat = "IDAT";
    // Flips one bit 12 bytes past the start of the "IDAT" tag, in the chunk's data, so the stored
    // checksum no longer matches; the search expects the tag to be present.
    badChecksum[static_cast<std::size_t>(std::search(png.begin(), png.end(), idat.begin(), idat.end()) -
                                         png.begin()) +
                12] ^= 0x20;
    const auto jpeg = skin_test::jpegBytes(quarters);
    // Returns a check that only counts the controls built.
    const auto onlyControls = [](int count)
    { return [count](PlayerViewTest& t) { EXPECT_EQ(t.view.allControls.size(), count); }; };
    // A layout that fails to parse should raise exactly one alert, with this title, and build no
    // controls.
    const auto alerted = [](PlayerViewTest& t)
    {
        ASSERT_EQ(t.alerts.size(), 1u);
        EXPECT_EQ(t.alerts[0].title, "Layout XML Format Error");
        EXPECT_TRUE(t.view.allControls.isEmpty());
    };
    // Wraps the encoded bytes in an element named by the id inside <images>.
    const auto withImage = [](const std::string& id, const Bytes& file)
    { return "<images><" + id + ">" + skin_test::memoryBlockText(file) + "</" + id + "></images>"; };

    return {
        {"truncated png background", PlayerViewTest::player("<label/>"), cut(png, png.size() / 2),
         [](PlayerViewTest& t) { EXPECT_FALSE(t.view.background.isValid()); }},
        {"bad-checksum png background", PlayerViewTest::player("<label/>"), badChecksum,
         [](PlayerViewTest& t) { EXPECT_FALSE(t.view.background.isValid()); }},
        {"truncated png skin image",
         PlayerViewTest::player(withImage("1", cut(png, 60)) + "<fader 1=\"1\"/>"),
         {},
         [](PlayerViewTest& t)
         {
             // A 60-byte prefix of the PNG must give no skin image.
             EXPECT_TRUE(t.view.skinImages.isEmpty());
             EXPECT_EQ(t.view.faders[0]->getThumbHeight(), 34) << "the built-in thumb";
         }},
        {"truncated jpeg skin image",
         PlayerViewTest::player(withImage("1", cut(jpeg, jpeg.size() - 20)) + "<fader 1=\"1\"/>"),
         {},
         [](PlayerViewTest& t) { EXPECT_EQ(t.view.faders[0]->getThumbHeight(), 64) << "what was decoded"; }},
        {"tiny gif declaring 65535 x 65535",
         PlayerViewTest::player(withImage("1", skin_test::gifDeclaring(65535, 65535)) + "<vu 1=\"1\"/>"),
         skin_test::gifDeclaring(65535, 65535),
         [](PlayerViewTest& t)
         {
             // The same tiny GIF, with its huge declared size, is used both as a skin image and as
             // the background, and both must be rejected.
             EXPECT_TRUE(t.view.skinImages.isEmpty());
             EXPECT_FALSE(t.view.background.isValid());
         }},
        {"negative and huge memory-block counts",
         PlayerViewTest::player("<images><1>-100.AAAA</1><2>2147483647.AAAA</2><3>-2147483648.</"
                                "3><4>99999999999999999999.A</4></images>"
                                "<knob 1=\"1\"/><knob 1=\"2\"/><knob 1=\"3\"/><knob 1=\"4\"/>"),
         {},
         [](PlayerViewTest& t)
         {
             // None of the malformed counts in the memory-block text may yield an image, yet all
             // four knobs are still built.
             EXPECT_TRUE(t.view.skinImages.isEmpty());
             EXPECT_EQ(t.view.knobs.size(), 4);
         }},
        {"entity recursion",
         "<!DOCTYPE player [<!ENTITY a \"&a;&a;\"><!ENTITY b \"&a;&a;&a;\">]><player 8=\"&b;\"><label "
         "8=\"&b;\"/></player>",
         {},
         alerted},
        {"10,000-deep nesting",
         "<player>" + repeated("<a>", 10000) + repeated("</a>", 10000) + "</player>",
         {},
         alerted},
        {"zero byte inside the layout",
         std::string("<player width=\"123\"><label/></player>") + '\0' + "<player><knob/>",
         {},
         [](PlayerViewTest& t)
         {
             // The layout ends at the zero byte: the width and the one label come from before it,
             // and the knob after it is not built.
             EXPECT_EQ(t.view.getWidth(), 123);
             EXPECT_EQ(t.view.labels.size(), 1);
             EXPECT_TRUE(t.view.knobs.isEmpty());
         }},
        {"values that are not finite",
         PlayerViewTest::player("<label x=\"nan\" y=\"1e999\" width=\"-inf\" 7=\"1e999\" 5=\"99999999999\"/>"
                                "<meter 4=\"nan,1e999\"/><knob 11=\"2147483647\"/><vu 11=\"-2147483648\"/>"
                                "<fader x=\"-2147483648\" width=\"4294967295\"/>"),
         {},
         onlyControls(5)},
        {"a label text of a megabyte",
         PlayerViewTest::player("<label 8=\"" + std::string(1 << 20, 'a') + "\"/>"),
         {},
         [](PlayerViewTest& t)
         {
             // The drawn text is capped at 1024 characters while the stored property keeps all 1
             // << 20.
             EXPECT_EQ(t.view.labels[0]->getText().length(), 1024) << "what is drawn";
             EXPECT_EQ(t.view.labels[0]->getProperties()["8"].toString().length(), 1 << 20)
                 << "what is stored";
         }},
        {"100,000 controls",
         PlayerViewTest::player(repeated("<label/>", 100000)),
         {},
         onlyControls(CPlayerGUI::maxControls)},
        {"300 skin images",
         PlayerViewTest::player(repeated(withImage("9", skin_test::gifBytes(2, 2)), 300) + "<knob 1=\"9\"/>"),
         {},
         [](PlayerViewTest& t) { EXPECT_EQ(t.view.skinImages.size(), CPlayerGUI::maxSkinImages); }},
        {"a link with shell characters",
         "<player website=\"http://example.com/$(touch x);`id`\"><button 2=\"-1\"/></player>",
         {},
         [](PlayerViewTest& t)
         {
             // The test launcher records any launch. open must refuse the link and launch nothing,
             // and the launcher is reset with an empty function before the flag is checked.
             bool launched = false;
             webLink::setLauncherForTesting([&](const juce::String&) { return launched = true; });
             EXPECT_FALSE(webLink::open(t.view.website));
             webLink::setLauncherForTesting({});
             EXPECT_FALSE(launched);
         }},
    };
}

TEST_F(PlayerViewTest, HostileSkinsFromInstrumentFilesFailCleanly)
{
    // One temporary file is rewritten for every case.
    test_support::TempFolder folder;
    const auto path = folder / "hostile.zrk";
    for (const auto& skin : hostileSkins())
    {
        SCOPED_TRACE(skin.name);
        test_support::InstrumentFile file;
        file.layoutXml = skin.layout;
        file.backgroundImage = skin.background;
        // Each file holds one group with one two-sample mono zone next to its skin.
        file.addGroup("g").addZone("a", test_support::SampleRecord::mono({0.1f, 0.2f}));
        file.writeTo(path);
        ASSERT_TRUE(engine.loadInstrument(path.string()));
        // Alerts are cleared after the load, so a check sees only those raised while the view is
        // built.
        alerts.clear();
        ASSERT_TRUE(view.buildFromLayout());
        skin.check(*this);
        // Whatever the skin did, the snapshot must cover exactly the view's bounds.
        const auto drawn = skin_test::snapshot(view);
        EXPECT_EQ(drawn.getBounds(), view.getLocalBounds());
    }
}
} // namespace
