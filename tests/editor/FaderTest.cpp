/*
 * Tests RFader through its mouse handlers, its value setters and off-screen snapshots, with every
 * delegate call recorded by RecordingDelegate. The fixture puts a 31 x 34 row-coded thumb in a
 * 100-pixel-high vertical fader, so the travel is 100 - 34 = 66 and a value v puts the thumb's top
 * near 66 * (1 - v). Each pointer helper builds its event at x = 10 from the `to` and `from`
 * positions it is given.
 */
#include "editor/RFader.h"
#include "tests/editor/SkinFixtures.h"

#include <gtest/gtest.h>

namespace
{
// One delegate call: the value the fader held at that moment and its final flag.
struct Notice
{
    float value;
    bool final;
};

class RecordingDelegate : public RFaderDelegate
{
public:
    void faderValueChanged(RFader* fader, bool final) override
    {
        // The value is read from the fader when the call arrives, so each notice shows the value
        // already set.
        notices.push_back({fader->getValue(), final});
    }
    std::vector<Notice> notices;
};

// A vertical fader 100 pixels high with a 31 x 34 row-coded thumb: travel 66.
class FaderTest : public testing::Test
{
protected:
    FaderTest()
    {
        fader.setImage(skin_test::rowCodedPicture(31, 34));
        fader.setBounds(0, 0, 31, 100);
        fader.delegate = &delegate;
    }

    void press(float y) { fader.mouseDown(skin_test::mouseEvent(fader, {10.0f, y}, {10.0f, y})); }
    void drag(float from, float to)
    {
        fader.mouseDrag(skin_test::mouseEvent(fader, {10.0f, to}, {10.0f, from}));
    }
    void release(float from, float to)
    {
        fader.mouseUp(skin_test::mouseEvent(fader, {10.0f, to}, {10.0f, from}));
    }
    // The first drawn row: where the thumb's top edge landed.
    int thumbTop()
    {
        // Column 15 is the middle of the 31-pixel thumb; the first fully opaque pixel there is its
        // top edge, and -1 means nothing opaque was drawn.
        const auto image = skin_test::snapshot(fader);
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(15, y).getAlpha() == 255)
                return y;
        return -1;
    }

    RFader fader;
    RecordingDelegate delegate;
};

TEST_F(FaderTest, ThumbSitsAtTheValuesPlaceAlongTheTravel)
{
    // 0.5 gives 66 * 0.5 = 33, and 0.25 gives 66 * 0.75 = 49.5, expected as 49, so the half pixel
    // is dropped.
    for (const auto& [value, top] : {std::pair{1.0f, 0}, {0.0f, 66}, {0.5f, 33}, {0.25f, 49}})
    {
        fader.setValue(value, true, false);
        EXPECT_EQ(fader.getThumbY(), top) << value;
        EXPECT_EQ(thumbTop(), top) << value;
        // Row code 0 at the thumb's top shows that the thumb is drawn from its own first row and
        // is not clipped.
        EXPECT_EQ(skin_test::rowOf(skin_test::snapshot(fader).getPixelAt(15, top)), 0) << value;
    }
    EXPECT_TRUE(delegate.notices.empty()) << "a value set without notification";

    // Horizontally, 131 wide less the 31-pixel thumb leaves a travel of 100, so 0.5 puts the thumb
    // at x = 50.
    fader.setVertical(false);
    fader.setBounds(0, 0, 131, 34);
    fader.setValue(0.5f, true, false);
    EXPECT_EQ(fader.getThumbX(), 50);
}

TEST_F(FaderTest, DragKeepsTheThumbUnderThePointerAndTheReleaseSendsNothing)
{
    // A 33-pixel drag is half the 66-pixel travel; reaching 0.5 means the press at y 10 caught the
    // thumb at the top end, value 1.
    press(10.0f);
    drag(10.0f, 43.0f);
    ASSERT_FLOAT_EQ(fader.getValue(), 0.5f);
    release(10.0f, 43.0f);
    // Every notice from the drag is non-final, and the release adds no final one.
    ASSERT_FALSE(delegate.notices.empty());
    for (const auto& notice : delegate.notices)
        EXPECT_FALSE(notice.final);
    EXPECT_FLOAT_EQ(delegate.notices.back().value, 0.5f);
}

TEST_F(FaderTest, APressOffTheThumbJumpsOnRelease)
{
    // y 66 lies below a thumb at the top; the value only jumps there on release, to 0, which is
    // the thumb's top for value 0.
    press(66.0f);
    EXPECT_TRUE(delegate.notices.empty()) << "nothing on the press";
    release(66.0f, 66.0f);
    ASSERT_EQ(delegate.notices.size(), 1u);
    EXPECT_FLOAT_EQ(delegate.notices[0].value, 0.0f);
    EXPECT_TRUE(delegate.notices[0].final);
}

TEST_F(FaderTest, WheelAndDoubleClickStepWithFinalNotices)
{
    // The test expects four final notices: three from wheel moves and one from the double-click
    // that takes the value to 1.
    fader.setValue(0.3f, false, false);
    fader.setVertical(false);
    fader.mouseWheelMove(skin_test::mouseEvent(fader, {}, {}), skin_test::wheel(0.0005f, 0.1f));
    EXPECT_FLOAT_EQ(fader.getValue(), 0.4f);
    fader.mouseWheelMove(skin_test::mouseEvent(fader, {}, {}), skin_test::wheel(0.2f, 0.1f));
    EXPECT_FLOAT_EQ(fader.getValue(), 0.6f);
    fader.mouseDoubleClick(skin_test::mouseEvent(fader, {}, {}, 2));
    EXPECT_FLOAT_EQ(fader.getValue(), 1.0f);
    // A step past the end keeps the value at the end and tells the delegate again.
    fader.mouseWheelMove(skin_test::mouseEvent(fader, {}, {}), skin_test::wheel(0.0f, 0.1f));
    EXPECT_FLOAT_EQ(fader.getValue(), 1.0f);
    ASSERT_EQ(delegate.notices.size(), 4u);
    for (const auto& notice : delegate.notices)
        EXPECT_TRUE(notice.final);
}

TEST_F(FaderTest, DoubleResolutionThumbActsAtHalfItsPixelSize)
{
    // A 62 x 68 picture marked "2x" counts as 31 x 34, so the travel stays 66: value 0 puts the
    // thumb's top at row 66 and its last row at 99.
    auto thumb = skin_test::rowCodedPicture(62, 68);
    thumb.getProperties()->set("2x", true);
    fader.setImage(thumb);
    EXPECT_EQ(fader.getThumbWidth(), 31);
    EXPECT_EQ(fader.getThumbHeight(), 34);
    fader.setValue(0.0f, false, false);
    EXPECT_EQ(thumbTop(), 66);
    EXPECT_EQ(skin_test::snapshot(fader).getPixelAt(15, 99).getAlpha(), 255);
}

TEST_F(FaderTest, WithoutTravelOrWhenDisabledNothingGoesWrong)
{
    // A fader as tall as its thumb has zero travel; a release there must neither make the value
    // non-finite nor notify.
    fader.setBounds(0, 0, 31, 34); // no longer than the thumb
    release(20.0f, 20.0f);
    EXPECT_TRUE(std::isfinite(fader.getValue()));
    EXPECT_TRUE(delegate.notices.empty());

    fader.setBounds(0, 0, 31, 100);
    // A disabled fader draws nothing; column 15 is sampled every 5 rows for alpha 0.
    fader.setEnabled(false);
    const auto image = skin_test::snapshot(fader);
    for (int y = 0; y < 100; y += 5)
        EXPECT_EQ(image.getPixelAt(15, y).getAlpha(), 0) << y;
}
} // namespace
