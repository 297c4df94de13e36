#include "PlayingFixture.h"

#include "tests/support/AllocationCounter.h"

using namespace playing_test;

namespace
{
struct GroupSetup
{
    const char* name;
    std::int32_t switchType;
    std::int32_t value; // channel, note, controller or program by type
    std::int32_t low = 0;
    std::int32_t high = 0;
    std::int32_t muted = 0;
};

struct Step
{
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::string expectedActive; // names in activation order, blank-separated
    int expectedNotifications;
};

struct SwitchCase
{
    const char* name;
    std::vector<GroupSetup> groups;
    std::vector<Step> steps;
};

class GroupSwitchTest : public PlayingFixture
{
protected:
    std::string activeNames()
    {
        std::string names;
        for (const MGroup* group : engine->getActiveGroups())
            names += (names.empty() ? "" : " ") + group->name;
        return names;
    }
};
} // namespace

// Switching rules over event sequences: the active set (in activation order) and how many
// membership changes were notified by each event.
TEST_F(GroupSwitchTest, RulesOverEventSequences)
{
    const SwitchCase cases[] = {
        {"key switch deactivates earlier groups until the next event; later ones follow at once",
         {{"A", 0, 0}, {"K1", 2, 36}, {"K2", 2, 37}, {"B", 0, 0}},
         {{0x90, 60, 100, "A B", 2},
          {0x90, 36, 100, "K1 B", 2}, // all off silently, K1 on, B on again
          {0x80, 36, 0, "K1 B A", 1},
          {0x90, 37, 0, "K2 B", 2},     // a note-on with velocity 0 switches too
          {0x90, 37, 100, "K2 B", 3}}}, // A on, then off silently; K2 and B on
        {"two key-switch groups on the same note are both active",
         {{"K1", 2, 40}, {"K2", 2, 40}, {"K3", 2, 41}},
         {{0x90, 40, 90, "K1 K2", 2}, {0x90, 41, 90, "K3", 1}, {0xB0, 40, 90, "K3", 0}}},
        {"channel switch follows the channel of every event, system messages included",
         {{"C3", 1, 2}},
         {{0x92, 60, 100, "C3", 1},
          {0x82, 60, 0, "C3", 0},
          {0x93, 60, 100, "", 1},
          {0xB2, 1, 1, "C3", 1},
          {0xF8, 0, 0, "", 1}}},
        {"controller range on any status whose first data byte is the controller",
         {{"R", 3, 20, 10, 20}},
         {{0xB0, 20, 15, "R", 1},
          {0xB0, 21, 90, "R", 0},
          {0xB0, 20, 30, "", 1},
          {0xB0, 20, 10, "R", 1},
          {0xB0, 19, 30, "R", 0},
          {0x90, 20, 64, "R", 0}, // note 20: the stored value 10 lies in range
          {0xB0, 20, 21, "", 1}}},
        {"program switch follows the program from the next event",
         {{"P5", 4, 5}, {"P0", 4, 0}},
         {{0xF8, 0, 0, "P0", 1}, {0xC0, 5, 0, "P0", 0}, {0xF8, 0, 0, "P5", 2}}},
        {"muted groups leave, manual groups stay as they are",
         {{"M", 0, 0, 0, 0, 1}, {"Manual", 5, 0}},
         {{0x90, 60, 100, "", 0}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine->clear();
        std::vector<MGroup*> groups;
        for (const auto& g : c.groups)
        {
            MGroup* group = addGroup(g.name, false);
            group->params.switchType = g.switchType;
            group->params.switchChannel = g.value;
            group->params.switchNote = g.value;
            group->params.switchController = g.value;
            group->params.switchProgram = g.value;
            group->params.switchValueLow = g.low;
            group->params.switchValueHigh = g.high;
            group->params.muted = g.muted;
            groups.push_back(group);
        }
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& step = c.steps[i];
            SCOPED_TRACE(::testing::Message() << "step " << i);
            const int before = delegate.activeGroupChanges;
            midi(step.status, step.data1, step.data2);
            render(1);
            EXPECT_EQ(activeNames(), step.expectedActive);
            EXPECT_EQ(delegate.activeGroupChanges - before, step.expectedNotifications);
            for (MGroup* group : groups)
                EXPECT_EQ(group->params.active, engine->isGroupActive(group) ? 1 : 0);
        }
    }
}

// The note that selects a key-switch group plays that group's zones in the same event.
TEST_F(GroupSwitchTest, KeySwitchNotePlaysTheNewGroup)
{
    MGroup* keyed = addGroup("K", false);
    keyed->params.switchType = 2;
    keyed->params.switchNote = 36;
    addZone(keyed, constantSamples(1000));
    midi(0x90, 36, 100);
    const Block block = render(4);
    EXPECT_EQ(firstNonZero(block[0]), 0);
}

// While another thread holds the active-group list, the audio thread neither waits nor drops the
// event: it acts at a later sample, or at sample 0 of the next block.
TEST_F(GroupSwitchTest, BusyActiveGroupListDefersTheEventWithoutWaiting)
{
    MGroup* group = addGroup();
    addZone(group, constantSamples(1000));
    addZone(group, constantSamples(1000), [](MZoneParams& z) { z.lowKey = z.highKey = 70; });
    midi(0x90, 60, 127, 2);
    {
        std::lock_guard<ActiveGroupList> lock(engine->activeGroups);
        const Block block = render(8);
        EXPECT_EQ(firstNonZero(block[0]), -1);
    }
    midi(0x90, 70, 127, 5);
    const Block block = render(8);
    EXPECT_EQ(firstNonZero(block[0]), 0);
    EXPECT_EQ(activeVoices(), 3); // note 60 at sample 0, then note 70 (two zones) at its offset
    EXPECT_NEAR(block[0][4], 0.5f, 1e-6f);
    EXPECT_NEAR(block[0][5], 1.0f, 1e-6f);
}
