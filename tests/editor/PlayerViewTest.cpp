/*
 * Drives the player view through whole builds from layout text and checks the widgets, properties,
 * images and alerts that result. Each test writes layout text, and optionally background bytes,
 * into the fixture's engine and calls build. It then inspects the view's typed control lists,
 * allControls, skinImages and child components. Single-element cases share one table: each entry
 * builds a 300 x 200 player holding that element and checks the one control it yields. Later tests
 * cover image lookup order, images that fail to decode, the background choice, refused layouts,
 * the theme colour and a build refused while a lock is held.
 */
#include "editor/BuiltInSkinImages.h"
#include "editor/ControlProperties.h"
#include "resources/DefaultPlayerLayout.h"
#include "tests/editor/PlayerViewFixture.h"

#include <memory>
#include <mutex>

namespace
{
using Picture = BuiltInSkinImages::Picture;

TEST_F(PlayerViewTest, DefaultLayoutBuildsTheDefaultPlayer)
{
    // The built-in layout must raise no alert, and the counts and bounds below pin what it holds,
    // so any change to that layout text shows up in this test.
    build(std::string(defaultPlayerLayout));
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(view.getBounds().getWidth(), 593);
    EXPECT_EQ(view.getBounds().getHeight(), 242);
    EXPECT_EQ(view.labels.size(), 2);
    ASSERT_EQ(view.keyboards.size(), 1);
    EXPECT_EQ(view.keyboards[0]->getRangeStart(), 36);
    EXPECT_EQ(view.keyboards[0]->getRangeEnd(), 95);
    ASSERT_EQ(view.knobs.size(), 6);
    // With no image id, the knobs stay plain sliders, so the dynamic_cast to CKnob must fail for
    // each of the six.
    for (auto* knob : view.knobs)
    {
        EXPECT_EQ(dynamic_cast<CKnob*>(knob), nullptr) << "no image: a plain rotary slider";
        EXPECT_EQ(knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ(knob->findColour(juce::Slider::rotarySliderOutlineColourId), juce::Colour(0x66dfc4c4));
    }
    ASSERT_EQ(view.buttons.size(), 1);
    // The single button is an image button, yet skinImages stays empty, so its 17 x 17 picture is
    // the built-in one.
    auto* button = dynamic_cast<juce::ImageButton*>(view.buttons[0]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getName(), "button");
    EXPECT_EQ(button->getNormalImage().getBounds(), juce::Rectangle<int>(0, 0, 17, 17));
    ASSERT_EQ(view.meters.size(), 2);
    EXPECT_EQ(view.meters[0]->getBounds(), juce::Rectangle<int>(479, 67, 2, 14));
    // Twelve controls: two labels, one keyboard, six knobs, one button and two meters, each also a
    // child of the view.
    EXPECT_EQ(view.allControls.size(), 12);
    EXPECT_TRUE(view.skinImages.isEmpty());
    EXPECT_EQ(view.background.getBounds(), juce::Rectangle<int>(0, 0, 593, 242)) << "the built-in background";
    EXPECT_EQ(view.getNumChildComponents(), 12);
    EXPECT_EQ(view.getIndexOfChildComponent(view.meters[1]), 11) << "added in document order, last on top";
}

TEST_F(PlayerViewTest, RootGivesSizeWebsiteAndBackgroundResolution)
{
    // Tag names match in any case. No attributes gives 600 x 250, zero and negative sizes clamp up
    // to 1, 99999 clamps down to 8192, and "12px" reads as 12 from its leading digits.
    const std::tuple<const char*, int, int> sizes[] = {
        {"<Player/>", 600, 250},
        {"<PLAYER width=\"0\" height=\"-5\"/>", 1, 1},
        {"<player width=\"99999\" height=\"12px\"/>", 8192, 12}};
    for (const auto& [layout, width, height] : sizes)
    {
        build(layout);
        EXPECT_EQ(view.getWidth(), width) << layout;
        EXPECT_EQ(view.getHeight(), height) << layout;
    }
    // The website attribute is kept as written, and a 2x value of "yes" marks the background as a
    // double-resolution picture.
    build("<player website=\"https://example.com/x\" 2x=\"yes\"/>");
    EXPECT_EQ(view.website, "https://example.com/x");
    EXPECT_TRUE(static_cast<bool>(view.background.getProperties()->getWithDefault("2x", false)));
}

TEST_F(PlayerViewTest, AttributesBecomeWidgetSettingsAndProperties)
{
    namespace p = controlProperty;
    // Each case pairs one element with a check on the single control it yields; the check also
    // gets the fixture so it can read stored properties.
    struct Case
    {
        const char* element;
        std::function<void(PlayerViewTest&, juce::Component&)> check;
    };
    const Case cases[] = {
        {"<label x=\"3\" y=\"4\" width=\"70\"/>",
         [](auto&, juce::Component& c) { EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(3, 4, 70, 50)); }},
        {"<Label 8=\"Hello\" 5=\"36\" 6=\"\" 7=\"20\"/>",
         [](auto& t, juce::Component& c)
         {
             // Attribute 8 gives the text, 5 the justification flags and 7 the font height; the
             // flags and the height are also kept as properties, the height as a double.
             auto& label = dynamic_cast<juce::Label&>(c);
             EXPECT_EQ(label.getText(), "Hello");
             EXPECT_EQ(label.getJustificationType().getFlags(), 36);
             EXPECT_EQ(label.getFont().getHeight(), 20.0f);
             EXPECT_EQ(t.property(c, p::justificationFlags), juce::var(36));
             EXPECT_EQ(t.property(c, p::fontHeight), juce::var(20.0));
         }},
        {"<label/>",
         [](auto& t, juce::Component& c)
         {
             // An empty label has flags 0 and an empty text property, and it stores no code or
             // group mask property at all.
             EXPECT_EQ(dynamic_cast<juce::Label&>(c).getJustificationType().getFlags(), 0);
             EXPECT_EQ(t.property(c, p::controlText), juce::var(juce::String()));
             EXPECT_FALSE(c.getProperties().contains(p::controlCode));
             EXPECT_FALSE(c.getProperties().contains(p::groupMask));
         }},
        {"<label 7=\"1e999\" 8=\"caf\xC3\xA9\"/>",
         [](auto&, juce::Component& c)
         {
             // A height of 1e999 is not finite and falls back to 12; the text is read one byte per
             // character, so three letters plus two trailing bytes give length 5.
             auto& label = dynamic_cast<juce::Label&>(c);
             EXPECT_EQ(label.getFont().getHeight(), 12.0f) << "a height that is not finite";
             EXPECT_EQ(label.getText().length(), 5) << "each byte one Latin-1 character";
         }},
        {"<keyboard 2=\"0\" 4=\"36\" 3=\"1\"/>",
         [](auto&, juce::Component& c)
         {
             // Channel 0 is raised to 1, attribute 4 sets the range start to 36 while the end
             // stays 0, and 3="1" shows note names.
             auto& keyboard = dynamic_cast<CPlayerKeyboard&>(c);
             EXPECT_EQ(keyboard.getMidiChannel(), 1);
             EXPECT_EQ(keyboard.getRangeStart(), 36);
             EXPECT_EQ(keyboard.getRangeEnd(), 0);
             EXPECT_TRUE(keyboard.isShowingNoteNames());
         }},
        {"<keyboard 2=\"20\"/>",
         [](auto&, juce::Component& c)
         {
             // Channel 20 is lowered to 16, and without attribute 3 the note names stay hidden.
             EXPECT_EQ(dynamic_cast<CPlayerKeyboard&>(c).getMidiChannel(), 16);
             EXPECT_FALSE(dynamic_cast<CPlayerKeyboard&>(c).isShowingNoteNames());
         }},
        {"<keyboard/>",
         [](auto&, juce::Component& c) { EXPECT_EQ(dynamic_cast<CPlayerKeyboard&>(c).getMidiChannel(), 1); }},
        {"<meter 4=\"-60,6\" 2=\"3\"/>",
         [](auto& t, juce::Component& c)
         {
             // "-60,6" splits at the comma into minimum and maximum dB, and the raw text is kept
             // as rangeText; with no attribute 1 the image id property is -1.
             auto& meter = dynamic_cast<RLevelMeter&>(c);
             EXPECT_EQ(meter.getMinimumDb(), -60.0f);
             EXPECT_EQ(meter.getMaximumDb(), 6.0f);
             EXPECT_EQ(t.property(c, p::rangeText), juce::var("-60,6"));
             EXPECT_EQ(t.property(c, p::imageId), juce::var(-1));
         }},
        {"<meter 4=\"10,20\" 3=\"t\"/>",
         [](auto&, juce::Component& c)
         {
             // With "10,20" the maximum comes out as 0 while the minimum stays 10, and "t" for
             // attribute 3 turns fade mode on.
             auto& meter = dynamic_cast<RLevelMeter&>(c);
             EXPECT_EQ(meter.getMinimumDb(), 10.0f);
             EXPECT_EQ(meter.getMaximumDb(), 0.0f);
             EXPECT_TRUE(meter.isFadeMode());
         }},
        {"<vu 11=\"1\"/>",
         [](auto& t, juce::Component& c)
         {
             // The stored property keeps the 1 as written, while the meter itself reports 60
             // frames.
             EXPECT_EQ(dynamic_cast<RVUMeter&>(c).getFrameCount(), 60);
             EXPECT_EQ(t.property(c, p::frameCount), juce::var(1));
         }},
        {"<vu 11=\"30\"/>",
         [](auto&, juce::Component& c) { EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(0, 0, 100, 200)); }},
        {"<knob 11=\"0\" 10=\"5\"/>",
         [](auto&, juce::Component& c)
         {
             // A plain knob stores no frame count, note number or image id, even when attributes
             // 11 and 10 are given.
             EXPECT_FALSE(c.getProperties().contains(p::frameCount));
             EXPECT_FALSE(c.getProperties().contains(p::noteNumber));
             EXPECT_FALSE(c.getProperties().contains(p::imageId)) << "a plain slider names no image";
         }},
        {"<button 10=\"0\" 2=\"10\" 3=\"Y\" 8=\"Play\"/>",
         [](auto& t, juce::Component& c)
         {
             // Without an image a button is a text button: 3="Y" makes clicks toggle it, 10="0"
             // stores note number 60, and code 10 is stored as an int.
             auto& button = dynamic_cast<juce::TextButton&>(c);
             EXPECT_EQ(button.getButtonText(), "Play");
             EXPECT_TRUE(button.getClickingTogglesState());
             EXPECT_EQ(t.property(c, p::noteNumber), juce::var(60));
             EXPECT_EQ(t.property(c, p::controlCode), juce::var(10));
         }},
        {"<button 10=\"\" 2=\"-3\" 9=\"6\"/>",
         [](auto& t, juce::Component& c)
         {
             // An empty note value stores no note number, and the negative code and the group mask
             // are kept as their text.
             EXPECT_FALSE(c.getProperties().contains(p::noteNumber));
             EXPECT_EQ(t.property(c, p::controlCode), juce::var("-3"));
             EXPECT_EQ(t.property(c, p::groupMask), juce::var("6"));
         }},
        {"<button 2=\"abc\" 9=\"-1\"/>",
         [](auto& t, juce::Component& c)
         {
             // A code that is not a number becomes 0, and the mask "-1" stores no group mask.
             EXPECT_EQ(t.property(c, p::controlCode), juce::var(0));
             EXPECT_FALSE(c.getProperties().contains(p::groupMask));
         }},
        {"<fader 3=\"1\"/>",
         [](auto& t, juce::Component& c)
         {
             // 3="1" makes the fader horizontal; with no image it uses the built-in thumb and
             // records -1 as its image id.
             auto& fader = dynamic_cast<RFader&>(c);
             EXPECT_FALSE(fader.isVertical());
             EXPECT_EQ(fader.getThumbHeight(), 34) << "the built-in thumb";
             EXPECT_EQ(t.property(c, p::imageId), juce::var(-1));
         }},
        {"<knob 16782197=\"ff0000\" 16777957=\"#FFFF0000\" 16779876=\"0xFFFF0000\"/>",
         [](auto& t, juce::Component& c)
         {
             // A six-digit colour gets zero alpha (0x00ff0000), while eight digits after # or 0x
             // keep their alpha; the stored property drops the prefix and is lower case.
             EXPECT_EQ(c.findColour(juce::Slider::rotarySliderFillColourId), juce::Colour(0x00ff0000));
             EXPECT_EQ(c.findColour(juce::Label::textColourId), juce::Colour(0xffff0000));
             EXPECT_EQ(c.findColour(juce::ComboBox::textColourId), juce::Colour(0xffff0000));
             EXPECT_EQ(t.property(c, "16782197"), juce::var("ff0000"));
             EXPECT_EQ(t.property(c, "16777957"), juce::var("ffff0000"));
         }},
        {"<Combo 2=\"102\"/>",
         [](auto&, juce::Component& c)
         {
             // A value of 102 gives sixteen items, "1" to "16", with ids 1 to 16 and nothing
             // selected.
             auto& box = dynamic_cast<juce::ComboBox&>(c);
             ASSERT_EQ(box.getNumItems(), 16);
             EXPECT_EQ(box.getItemText(15), "16");
             EXPECT_EQ(box.getItemId(15), 16);
             EXPECT_EQ(box.getSelectedItemIndex(), -1);
         }},
        {"<combo 2=\"200\"/>",
         [](auto&, juce::Component& c)
         {
             // A value of 200 gives fourteen items; the ninth is checked by its text.
             auto& box = dynamic_cast<juce::ComboBox&>(c);
             ASSERT_EQ(box.getNumItems(), 14);
             EXPECT_EQ(box.getItemText(8), "1/2 Triplet (1/3)");
         }},
        {"<COMBO 2=\"8\"/>",
         [](auto&, juce::Component& c) { EXPECT_EQ(dynamic_cast<juce::ComboBox&>(c).getNumItems(), 0); }},
        {"<combo 2=\"-4\"/>",
         [](auto&, juce::Component& c) { EXPECT_EQ(dynamic_cast<juce::ComboBox&>(c).getNumItems(), 0); }},
        {"<label 8=\"x\"><button/><knob/></label>", [](auto& t, juce::Component&)
         { EXPECT_EQ(t.view.allControls.size(), 1) << "nested elements are ignored"; }},
    };
    // Each case builds a fresh player, SCOPED_TRACE tags failures with the element text, and
    // exactly one control must exist before the check runs.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.element);
        build(player(c.element));
        ASSERT_EQ(view.allControls.size(), 1);
        c.check(*this, *view.allControls[0]);
    }
}

TEST_F(PlayerViewTest, ControlsFindOnlyImagesReadBeforeThemAndTheFirstOfAnId)
{
    const auto red =
        skin_test::pngBytes(skin_test::picture(8, 4, [](int, int) { return juce::Colours::red; }));
    const auto blue =
        skin_test::pngBytes(skin_test::picture(8, 4, [](int, int) { return juce::Colours::blue; }));
    const auto strip = skin_test::pngBytes(skin_test::rowCodedPicture(8, 48));
    // Order matters here: the first button comes before any images element, image "07" repeats id
    // 7, the 2x strip with id 3 comes before the knob that names it, and no control names image 5.
    build(player("<button 1=\"7\"/>" + images("7", red) + "<button 1=\"7\"/>" + images("07", blue) +
                 images("3", strip, true) + "<knob 1=\"3\" width=\"90\" height=\"90\" 11=\"3\"/>" +
                 images("5", red) + "<label/>"));
    ASSERT_EQ(view.buttons.size(), 2);
    const auto first = dynamic_cast<juce::ImageButton*>(view.buttons[0])->getNormalImage();
    const auto second = dynamic_cast<juce::ImageButton*>(view.buttons[1])->getNormalImage();
    // The first button falls back to the built-in 17 x 17 picture because id 7 had not been read
    // yet.
    EXPECT_EQ(first.getBounds(), juce::Rectangle<int>(0, 0, 17, 17)) << "the image came after the button";
    EXPECT_EQ(second.getPixelAt(0, 0), juce::Colours::red) << "007 is 7 again, and the first 7 wins";

    // The 8 x 48 strip split into 3 frames gives 8 x 16 frames, halved for 2x to 4 x 8, which
    // replaces the 90 x 90 size the element asked for.
    auto& knob = dynamic_cast<CKnob&>(*view.knobs[0]);
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(0, 0, 4, 8))
        << "frame count after bounds, halved for 2x";

    // The kept images are the red 7, the blue 07 and the strip 3, so findImage(7) returning red
    // shows the earlier image wins.
    ASSERT_EQ(view.skinImages.size(), 3) << "the image no control names is dropped";
    EXPECT_EQ(view.findImage(7).getPixelAt(0, 0), juce::Colours::red);
    EXPECT_FALSE(view.findImage(5).isValid());
    EXPECT_TRUE(static_cast<bool>(view.findImage(3).getProperties()->getWithDefault("2x", false)));
}

TEST_F(PlayerViewTest, ImagesThatDoNotDecodeFallBackToTheBuiltInPictures)
{
    const auto png =
        skin_test::pngBytes(skin_test::picture(8, 8, [](int, int) { return juce::Colours::red; }));
    // Only the first 40 bytes of a valid PNG: the header starts correctly, but the image cannot
    // decode.
    skin_test::Bytes cut(png.begin(), png.begin() + 40);
    // Image 2 has a negative count, 3 a count far beyond its text, and 4 a count of 4 over six
    // characters; none of the four yields a picture.
    build(player("<images><1>" + skin_test::memoryBlockText(cut) +
                 "</1><2>-5.AAAA</2><3>99999999.AAAA</3><4>4.AAAAAA</4></images>"
                 "<fader 1=\"1\"/><meter 1=\"2\"/><vu 1=\"3\"/><knob 1=\"4\"/><button 1=\"1\"/>"));
    EXPECT_TRUE(view.skinImages.isEmpty());
    // Each control then takes its built-in picture: the 34-pixel fader thumb, the 60-frame VU
    // meter and the 17-pixel button, while the knob gets no film strip.
    EXPECT_EQ(view.faders[0]->getThumbHeight(), 34);
    EXPECT_EQ(view.meters[0]->getBounds().getHeight(), 50) << "layout bounds over the built-in meter";
    EXPECT_EQ(dynamic_cast<RVUMeter*>(view.meters[1])->getFrameCount(), 60);
    EXPECT_EQ(dynamic_cast<CKnob*>(view.knobs[0])->getFrameCount(), 0) << "no film strip";
    EXPECT_EQ(dynamic_cast<juce::ImageButton*>(view.buttons[0])->getNormalImage().getWidth(), 17);
    // Painting a view built only from fallbacks must complete.
    skin_test::snapshot(view);
}

TEST_F(PlayerViewTest, BackgroundFromTheInstrumentTheBuiltInOneOrNone)
{
    const auto green =
        skin_test::pngBytes(skin_test::picture(10, 10, [](int, int) { return juce::Colours::green; }));
    // The theme colour shows only when no background picture is in place.
    engine.params.themeColour = 0xFF0000FF;
    build(player(""), green);
    EXPECT_EQ(skin_test::snapshot(view).getPixelAt(150, 100), juce::Colours::green)
        << "stretched over the view";
    // Three bytes that are not an image leave no background at all, so the theme colour fills the
    // view instead of the built-in picture.
    build(player(""), {1, 2, 3});
    EXPECT_FALSE(view.background.isValid());
    EXPECT_EQ(skin_test::snapshot(view).getPixelAt(150, 100), juce::Colour(0xFF0000FF)) << "the theme colour";
    // With no bytes at all, the built-in 593 x 242 background is chosen.
    build(player(""));
    EXPECT_EQ(view.background.getBounds(), juce::Rectangle<int>(0, 0, 593, 242));
}

TEST_F(PlayerViewTest, ALayoutThatIsNotAPlayerEndsTheBuildWithAnAlert)
{
    // A good build comes first, so each failing case shows the 300 x 200 size surviving while the
    // controls and children are cleared.
    build(player("<label/><knob/>"));
    // Empty text and unmatched tags are parser errors with one title; a well-formed root that is
    // not a player gets a different title.
    const std::tuple<std::string, const char*, const char*> cases[] = {
        {"", "Layout XML Format Error", "not enough input"},
        {"<player><label>", "Layout XML Format Error", "unmatched tags"},
        {"<skin width=\"10\"/>", "Vorna Sampler Player", "No Player Node found"},
    };
    for (const auto& [layout, title, message] : cases)
    {
        alerts.clear();
        // Background bytes that do not decode add no alert of their own: each failed build raises
        // exactly one alert.
        build(layout, {1, 2, 3});
        ASSERT_EQ(alerts.size(), 1u) << layout;
        EXPECT_EQ(alerts[0].title, title);
        EXPECT_TRUE(alerts[0].message.contains(message)) << alerts[0].message;
        EXPECT_TRUE(view.allControls.isEmpty());
        EXPECT_EQ(view.getNumChildComponents(), 0);
        EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 0, 300, 200)) << "the size stays";
    }
}

TEST_F(PlayerViewTest, ThemeColourFillsTheViewAndTintsTheMenus)
{
    engine.params.themeColour = 0x00000000;
    build(player(""), {1, 2, 3});
    EXPECT_FALSE(view.isOpaque()) << "a transparent theme lets the editor show through";
    // An opaque theme colour also sets the default look-and-feel's highlighted popup menu
    // background, with white highlighted text, and the view's slider background.
    engine.params.themeColour = 0xFF203040;
    build(player(""), {1, 2, 3});
    EXPECT_TRUE(view.isOpaque());
    const auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_EQ(lookAndFeel.findColour(juce::PopupMenu::highlightedBackgroundColourId),
              juce::Colour(0xFF203040));
    EXPECT_EQ(lookAndFeel.findColour(juce::PopupMenu::highlightedTextColourId), juce::Colours::white);
    EXPECT_EQ(view.findColour(juce::Slider::backgroundColourId), juce::Colour(0xFF203040));
}

TEST_F(PlayerViewTest, ABuildWaitsWhileALoadHoldsTheEngine)
{
    std::mutex structure;
    // The third constructor argument hands back a holder whose lifetime keeps the lock, or null;
    // on null, buildFromLayout returns false and builds nothing.
    CPlayerGUI guarded(&engine, nullptr,
                       [&]() -> std::shared_ptr<void>
                       {
                           // try_to_lock never blocks, so while the test thread holds structure
                           // the holder is null instead of a deadlock.
                           auto held = std::make_shared<std::unique_lock<std::mutex>>(structure, std::try_to_lock);
                           return held->owns_lock() ? held : nullptr;
                       });
    engine.layoutXml = player("<label/>");
    {
        const std::lock_guard<std::mutex> load(structure);
        EXPECT_FALSE(guarded.buildFromLayout());
        EXPECT_TRUE(guarded.allControls.isEmpty());
    }
    // Once the lock_guard is released at the end of the block, the same layout builds.
    EXPECT_TRUE(guarded.buildFromLayout());
    EXPECT_EQ(guarded.allControls.size(), 1);
}
} // namespace
