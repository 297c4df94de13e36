// The value side of the player's controls on a real processor: which engine field each control code
// shows and writes, refreshes, group masks, double-click defaults, combo boxes, buttons, labels and
// meters, and what the changes do to the rendered output.
#include "editor/RFader.h"
#include "editor/RLevelMeter.h"
#include "engine/MGroup.h"
#include "engine/RelaxedAccess.h"
#include "plugin/MeterPeaks.h"
#include "tests/shell/EditorTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
using namespace editor_test;

std::string element(const char* tag, int code, const std::string& more = {})
{
    return std::string("<") + tag + " 2=\"" + std::to_string(code) + "\" " + more + "/>";
}

// Knob codes that bind a field, and a few that bind none.
const int instrumentKnobCodes[] = {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  400,
                                   401, 402, 405, 406, 407, 408, 409, 410, 411, 412, 413, 414};
const int unboundKnobCodes[] = {0, 12, 99, 108, 199, 328, 399, 403, 404, 415};

std::string knobLayout()
{
    std::string controls;
    for (const int code : instrumentKnobCodes)
        controls += element("knob", code);
    for (const int code : unboundKnobCodes)
        controls += element("knob", code);
    for (int code = 100; code <= 107; ++code)
        controls += element("knob", code, "9=\"3\"");
    controls +=
        element("knob", 201) + element("fader", 205) + element("fader", 2) + element("fader", 100, "9=\"2\"");
    return layoutOf(controls);
}

class ControlValues : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(loadInstrument(knobLayout()));
        openEditor();
    }

    MGroupParams& group(int index) { return engine().getGroup(index)->params; }

    // The user turns a knob (the editor hears it at once).
    void turn(juce::Slider& knob, double position) { knob.setValue(position, juce::sendNotificationSync); }
};

TEST_F(ControlValues, KnobsWriteTheirFieldsAndShowThemAgain)
{
    auto& p = engine().params;
    using Field = std::function<double()>;
    const auto groups01 = [&](auto member)
    {
        return Field([this, member]
                     { return group(0).*member == group(1).*member ? double(group(0).*member) : -999.0; });
    };
    const struct
    {
        int code;
        double position;
        Field field;
        double expected;
        double shownAfterwards;
    } cases[] = {
        {1, 0.5, [&] { return p.glideTime; }, 500.0, 0.5},
        {2, 0.0, [&] { return p.volume; }, -30.0, 0.0},
        {2, 1.0, [&] { return p.volume; }, 6.0, 1.0},
        {3, 0.25, [&] { return p.pan; }, -0.5, 0.25},
        {4, 0.5, [&] { return p.lfoRate; }, 10.02, 0.501},
        {5, 0.3, [&] { return p.lfoDepth; }, 0.3, 0.3},
        {6, 0.4, [&] { return p.reverbSend; }, 0.4, 0.4},
        {7, 0.5, [&] { return p.velocityFloorDb; }, -30.0, 0.5},
        {8, 0.99, [&] { return p.velocityCeilingDb; }, 0.0, 1.0},
        {9, 1.0, [&] { return engine().getPitchBend(); }, 1.0, 1.0},
        {10, 0.03125, [&] { return p.filterCutoff; }, 0.03125, 0.03125},
        {11, 0.5, [&] { return p.fixedVelocity; }, 63.0, 63.0 / 127.0},
        {400, 0.7, [&] { return p.distortionDrive; }, 0.7, 0.7},
        {405, 0.2, [&] { return p.delayTime; }, 0.2, 0.2},
        {409, 0.6, [&] { return p.chorusMod; }, 0.6, 0.6},
        {414, 0.1, [&] { return p.reverbMix; }, 0.1, 0.1},
        {100, 0.75, groups01(&MGroupParams::volume), -3.0, 0.75},
        {101, 0.25, groups01(&MGroupParams::attackScale), 0.5, 0.25},
        {102, 0.5, groups01(&MGroupParams::decayScale), 1.0, 0.5},
        {103, 0.75, groups01(&MGroupParams::sustainScale), 1.5, 0.75},
        {104, 1.0, groups01(&MGroupParams::releaseScale), 2.0, 1.0},
        {105, 0.2, groups01(&MGroupParams::releaseTriggerFadeTime), 200.0, 0.2},
        {106, 0.75, groups01(&MGroupParams::pan), 0.5, 0.75},
        {107, 1.0, groups01(&MGroupParams::tune), 12.0, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        auto& knob = control(player().knobs, c.code);
        turn(knob, 0.5 * (1.0 - c.position)); // somewhere else first, so that the change is seen
        turn(knob, c.position);
        EXPECT_NEAR(c.field(), c.expected, 1e-4);
        knob.setValue(0.123, juce::dontSendNotification);
        ASSERT_TRUE(editor->refreshAllControls());
        EXPECT_NEAR(knob.getValue(), c.shownAfterwards, 1e-6);
    }

    // The refresh shows the first group of the mask, even when the second holds another value.
    group(1).tune = -12.0f;
    group(0).tune = 6.0f;
    ASSERT_TRUE(editor->refreshAllControls());
    EXPECT_DOUBLE_EQ(control(player().knobs, 107).getValue(), 0.75);
    // Group C is outside the mask 3 and was never written.
    EXPECT_EQ(group(2).tune, 0.0f);
}

TEST_F(ControlValues, KnobsOfUnboundCodesShowZeroAndWriteNothing)
{
    const auto params = [&] { return juce::MemoryBlock(&engine().params, sizeof(MInstrumentParams)); };
    const auto controllers = [&]
    {
        std::vector<int> values;
        for (int controller = 0; controller < 128; ++controller)
            values.push_back(engine().getControllerValue(controller));
        return values;
    };
    render();
    const auto before = params();
    const auto controllersBefore = controllers();
    for (const int code : unboundKnobCodes)
    {
        SCOPED_TRACE(code);
        auto& knob = control(player().knobs, code);
        knob.setValue(0.5, juce::dontSendNotification);
        ASSERT_TRUE(editor->refreshAllControls());
        EXPECT_EQ(knob.getValue(), 0.0);
        EXPECT_FALSE(knob.isDoubleClickReturnEnabled());
        turn(knob, 0.9);
    }
    EXPECT_EQ(params(), before);
    render();
    EXPECT_EQ(controllers(), controllersBefore);
}

TEST_F(ControlValues, GlideAndCutoffKnobsAreSkewedAndDoubleClickReturnsToTheDefaults)
{
    for (const int code : {1, 10})
        EXPECT_DOUBLE_EQ(control(player().knobs, code).proportionOfLengthToValue(0.5), 0.03125) << code;
    EXPECT_DOUBLE_EQ(control(player().knobs, 2).proportionOfLengthToValue(0.5), 0.5);

    const struct
    {
        int code;
        bool enabled;
        double value;
    } cases[] = {
        {1, true, 0.5},    {2, true, double(1.0f - 6.0f / 36.0f)},
        {3, true, 0.5},    {4, true, 0.0},
        {7, true, 0.0},    {8, true, 1.0},
        {9, true, 0.5},    {10, true, 1.0},
        {11, false, 0.0},  {100, true, double(1.0f - 6.0f / 36.0f)},
        {105, true, 0.0},  {107, true, 0.5},
        {201, false, 0.0}, {400, true, 0.5},
        {405, true, 0.25}, {406, true, 0.3},
        {407, true, 0.5},
    };
    for (const auto& c : cases)
    {
        const auto& knob = control(player().knobs, c.code);
        EXPECT_EQ(knob.isDoubleClickReturnEnabled(), c.enabled) << c.code;
        if (c.enabled)
        {
            EXPECT_EQ(knob.getDoubleClickReturnValue(), c.value) << c.code;
        }
    }
}

TEST_F(ControlValues, GroupMasksSelectGroupsByBitElseTheCurrentGroup)
{
    ASSERT_NO_FATAL_FAILURE(loadInstrument(layoutOf(""), {"A", "B", "C", "D"}, "Four.zrk"));
    engine().setCurrentGroupIndex(3);
    const auto g = [&](int i) { return engine().getGroup(i); };
    const struct
    {
        const char* mask;
        std::vector<MGroup*> expected;
    } cases[] = {
        {"5", {g(0), g(2)}},
        {"6", {g(1), g(2)}},
        {"16", {g(3)}},
        {"0", {g(3)}},
        {"", {g(3)}},
        {"15", {g(0), g(1), g(2), g(3)}},
        {"36893488147419103232", {g(3)}}, // 2^65
    };
    for (const auto& c : cases)
        EXPECT_EQ(editor->getControlGroups(c.mask), c.expected) << c.mask;

    // Without a current group, a mask that selects none gives one null entry, and nothing is written.
    engine().setCurrentGroupIndex(-1);
    EXPECT_EQ(editor->getControlGroups("16"), std::vector<MGroup*>{nullptr});
    editor->setControlValue(editor->getControlGroups("16"), 107, 1.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g(i)->params.tune, 0.0f) << i;
    EXPECT_EQ(editor->getControlValue(nullptr, 107), 0.0);
}

TEST_F(ControlValues, ControllerKnobsAndFadersQueueControllersAndFadersShowTheirFields)
{
    auto& knob = control(player().knobs, 201);
    turn(knob, 0.5);
    EXPECT_EQ(engine().getControllerValue(1), 0); // queued, not written
    render();
    EXPECT_EQ(engine().getControllerValue(1), 64);
    knob.setValue(0.0, juce::dontSendNotification);
    ASSERT_TRUE(editor->refreshAllControls());
    EXPECT_DOUBLE_EQ(knob.getValue(), 64.0 / 127.0);
    EXPECT_FALSE(knob.isDoubleClickReturnEnabled());

    auto& controllerFader = control(player().faders, 205);
    controllerFader.setValue(0.5f, false, true);
    render();
    EXPECT_EQ(engine().getControllerValue(5), 64);
    ASSERT_TRUE(editor->refreshAllControls());
    EXPECT_EQ(controllerFader.getValue(), 0.0f);

    auto& volumeFader = control(player().faders, 2);
    volumeFader.setValue(0.0f, true, true);
    EXPECT_EQ(engine().params.volume, -30.0f);
    engine().params.volume = 6.0f;
    ASSERT_TRUE(editor->refreshAllControls());
    EXPECT_EQ(volumeFader.getValue(), 1.0f);

    auto& groupFader = control(player().faders, 100, "2");
    groupFader.setValue(0.0f, false, true);
    EXPECT_EQ(engine().getGroup(1)->params.volume, -30.0f);
    EXPECT_EQ(engine().getGroup(0)->params.volume, 0.0f);
}

TEST_F(ControlValues, KnobChangesAreHeardInTheOutput)
{
    // Each note starts on the voice the note before it played on. While the streaming thread still
    // reads that note's halves, the new note waits for it (the audio thread never waits on disk), and
    // these renders run far ahead of real time. Served on the rendering thread, with the streaming
    // thread keeping out of the engine, every refill is done before the render that asked for it goes
    // on, so each note starts in the block that plays it.
    engine().serveRefillsInStep(true);

    // The level of a new note once the engine's gain ramps have settled.
    const auto levelOfANote = [&](int channel)
    {
        engine().stopAllVoices();
        render({juce::MidiMessage::noteOn(1, 60, 1.0f)});
        return settledLevel(channel);
    };
    turn(control(player().knobs, 2), double(1.0f - 6.0f / 36.0f)); // 0 dB
    const float full = levelOfANote(0);
    ASSERT_GT(full, 0.0f);

    turn(control(player().knobs, 2), 0.0); // -30 dB
    EXPECT_NEAR(levelOfANote(0) / full, std::pow(10.0f, -30.0f / 20.0f), 1e-3);
    turn(control(player().knobs, 2), double(1.0f - 6.0f / 36.0f));

    turn(control(player().knobs, 3), 0.0); // hard left
    EXPECT_GT(levelOfANote(0), 0.0f);
    EXPECT_EQ(levelOfANote(1), 0.0f);
    turn(control(player().knobs, 3), 0.5);

    // Group volume at -30 dB silences the groups of the mask 3, the first of them the only one active.
    turn(control(player().knobs, 100), 0.0);
    EXPECT_EQ(levelOfANote(0), 0.0f);
}

TEST_F(ControlValues, CombosButtonsAndLabelsShowTheirFields)
{
    const std::string controls =
        element("Combo", 1) + element("Combo", 4) + element("Combo", 5) + element("Combo", 201) +
        element("Combo", 102, "9=\"2\"") + element("Combo", 100, "9=\"16\"") +
        element("Button", 200, "3=\"1\"") + element("Button", 204, "3=\"1\"") +
        element("Button", 101, "3=\"1\" 9=\"2\"") + element("Button", 102, "3=\"1\" 9=\"4\"") +
        element("Label", 1) + element("Label", 2) + element("Label", 3) + element("Label", 9);
    ASSERT_NO_FATAL_FAILURE(
        loadInstrument(layoutOf(controls), {"A", "B", "\xC3\x87"}, "Combos.zrk", "Caf\xE9"));

    auto& p = engine().params;
    p.interpolationMode = 2;
    p.lfoShape = 3;
    p.delaySyncRight = 13;
    p.distortionEnabled = 1;
    p.cabinetEnabled = 0;
    engine().getGroup(1)->params.outputBus = 7;
    engine().getGroup(1)->params.muted = 1;
    engine().setCurrentGroupIndex(-1);
    engine().deactivateAllGroups();
    engine().activateGroup(engine().getGroup(2));
    engine().activateGroup(engine().getGroup(0));
    ASSERT_TRUE(editor->refreshAllControls());

    EXPECT_EQ(control(player().comboBoxes, 1).getSelectedItemIndex(), 2);
    EXPECT_EQ(control(player().comboBoxes, 4).getSelectedItemIndex(), 3);
    EXPECT_EQ(control(player().comboBoxes, 201).getSelectedItemIndex(), 13);
    EXPECT_EQ(control(player().comboBoxes, 102).getSelectedItemIndex(), 7);
    EXPECT_TRUE(control(player().buttons, 200).getToggleState());
    EXPECT_FALSE(control(player().buttons, 204).getToggleState());
    EXPECT_TRUE(control(player().buttons, 101).getToggleState());
    EXPECT_TRUE(control(player().buttons, 102).getToggleState());
    // Latin-1 for the instrument and current group names, UTF-8 for the active groups in group order.
    EXPECT_EQ(control(player().labels, 1).getText(), juce::String::fromUTF8("Caf\xC3\xA9"));
    EXPECT_EQ(control(player().labels, 3).getText(), juce::String::fromUTF8("A \xC3\x87 "));
    // Without a current group, the group label makes the first group current and shows it.
    EXPECT_EQ(control(player().labels, 2).getText(), "A");
    EXPECT_EQ(engine().getCurrentGroupIndex(), 0);
    engine().setCurrentGroupIndex(2);
    ASSERT_TRUE(editor->refreshAllControls());
    EXPECT_EQ(control(player().labels, 2).getText(),
              juce::String::charToString(0xC3) + juce::String::charToString(0x87));

    // A group combo box whose mask and current group select nothing keeps what it shows.
    engine().setCurrentGroupIndex(-1);
    control(player().comboBoxes, 100).setSelectedItemIndex(4, juce::dontSendNotification);
    ASSERT_TRUE(editor->refreshAllControls());
    EXPECT_EQ(control(player().comboBoxes, 100).getSelectedItemIndex(), 4);
    // A field with no item at its index leaves nothing selected.
    p.interpolationMode = 7;
    ASSERT_TRUE(editor->refreshAllControls());
    EXPECT_EQ(control(player().comboBoxes, 1).getSelectedItemIndex(), -1);
}

TEST_F(ControlValues, MetersShowTheirPeakSlotAndTheSlotsAreClearedAfterEachTick)
{
    const std::string controls =
        element("meter", 1) + element("meter", 33) + element("vu", 34) + element("meter", 35);
    ASSERT_NO_FATAL_FAILURE(loadInstrument(layoutOf(controls), {"A"}, "Meters.zrk"));
    // Meters start at 0 dB and fall to their minimum.
    for (auto* meter : player().meters)
        for (int tick = 0; tick < 200; ++tick)
            meter->decayStep();
    const float vuBefore = control(player().meters, 34).getLevelDb();
    const float outOfRangeBefore = control(player().meters, 35).getLevelDb();

    auto& peaks = processor->meterPeaks;
    peaks[0] = 1.0f;
    peaks[meterEvenSlot] = 0.5f;
    peaks[meterOddSlot] = 0.0f;
    editor->updateMeters();
    EXPECT_FLOAT_EQ(control(player().meters, 1).getLevelDb(), 0.0f);
    EXPECT_NEAR(control(player().meters, 33).getLevelDb(), -6.0206f, 1e-3);
    EXPECT_EQ(control(player().meters, 34).getLevelDb(), vuBefore);
    EXPECT_EQ(control(player().meters, 35).getLevelDb(), outOfRangeBefore);
    EXPECT_EQ(peaks, MeterPeaks{});
}

} // namespace
