#include "engine/MDSVoice.h"
#include "engine/MInstrument.h"
#include "engine/MVoice.h"
#include "engine/MZone.h"

#include <gtest/gtest.h>

#include <memory>

// A voice that is fading out after a steal keeps the next note queued; a queued note matches its
// note and its channel tag, or any tag when it was queued without one.
TEST(Voice, StealQueuesTheNextNoteUntilCancelled)
{
    MInstrument engine;
    auto zone = std::make_unique<MZone>(engine);
    MVoice voice;
    EXPECT_FALSE(voice.isActive());
    EXPECT_EQ(voice.getZone(), nullptr);
    EXPECT_FALSE(voice.startNote(nullptr, 60, 100, 0));

    voice.steal();
    EXPECT_TRUE(voice.isQueued());
    EXPECT_FALSE(voice.startNote(zone.get(), 62, 90, 3));
    EXPECT_TRUE(voice.isQueuedFor(62, 3));
    EXPECT_FALSE(voice.isQueuedFor(62, 4));
    EXPECT_FALSE(voice.isQueuedFor(61, 3));

    EXPECT_FALSE(voice.startNote(zone.get(), 64, 90, 0));
    EXPECT_TRUE(voice.isQueuedFor(64, 9));

    voice.cancelQueuedNote();
    EXPECT_FALSE(voice.isQueued());
    EXPECT_FALSE(voice.isQueuedFor(64, 0));

    // A second steal of a voice with a queued note stops it at once (dropping the queue flag).
    voice.steal();
    voice.steal();
    EXPECT_FALSE(voice.isQueued());
    EXPECT_FALSE(voice.isActive());
}

TEST(Voice, NoteOffAndKillOnlyTouchActiveVoices)
{
    MVoice voice;
    voice.noteOff();
    voice.kill();
    EXPECT_FALSE(voice.isReleasing());
    voice.setHeld(true);
    EXPECT_TRUE(voice.isHeld());
    voice.setStartTime(12.5);
    EXPECT_EQ(voice.getStartTime(), 12.5);
}
