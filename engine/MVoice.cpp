#include "engine/MVoice.h"

#include "engine/RelaxedAccess.h"

bool MVoice::startNote(MZone* newZone, std::uint8_t newNote, std::uint8_t velocity, std::uint8_t tag)
{
    if (newZone == nullptr)
        return false;
    if (relaxedLoad(queued))
    {
        relaxedStore(queuedZone, newZone);
        queuedNote = newNote;
        queuedVelocity = velocity;
        queuedChannelTag = tag;
        return false;
    }
    return false;
}

bool MVoice::isActive() const
{
    return relaxedLoad(active);
}

bool MVoice::isReleasing() const
{
    return relaxedLoad(releasing);
}

void MVoice::noteOff()
{
    if (relaxedLoad(active))
        relaxedStore(releasing, true);
}

void MVoice::kill()
{
    if (relaxedLoad(active))
    {
        relaxedStore(fastRelease, true);
        relaxedStore(releasing, true);
    }
}

void MVoice::stop()
{
    relaxedStore(active, false);
    relaxedStore(fastRelease, false);
    if (relaxedLoad(queued))
    {
        relaxedStore(queued, false);
        if (MZone* next = relaxedLoad(queuedZone); next != nullptr)
            startNote(next, queuedNote, queuedVelocity, queuedChannelTag);
    }
}

void MVoice::steal()
{
    if (relaxedLoad(queued))
    {
        stop();
        return;
    }
    relaxedStore(queued, true);
    noteOff();
}

void MVoice::cancelQueuedNote()
{
    relaxedStore(queued, false);
    relaxedStore(queuedZone, static_cast<MZone*>(nullptr));
}

bool MVoice::isQueuedFor(std::uint8_t queuedFor, std::uint8_t tag) const
{
    return relaxedLoad(queued) && queuedNote == queuedFor &&
           (queuedChannelTag == tag || queuedChannelTag == 0);
}

bool MVoice::isQueued() const
{
    return relaxedLoad(queued);
}
