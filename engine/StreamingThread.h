#pragma once

#include "engine/ZRKThreadClient.h"

#include <cstdint>

class MDSVoice;

// The streaming thread: one per loaded module, shared by every engine instance of it. The first
// engine starts it, the last stops it (stop flag, one wake-up, join; it is never killed), and a new
// first engine starts it again. It sleeps on a counting semaphore (maximum 999 outstanding wake-ups)
// and on each wake-up calls threadCallback of every registered client in order. Its refills convert
// samples through a conversion area made before the thread starts and freed after it has ended.
//
// Two locks: the client list and the instance count change under one lock that the thread also holds
// while it walks the list; starting and stopping the thread are serialised by a separate lifecycle
// lock, so a stopping last engine and a new first engine never overlap.

// Engine constructor (message or job thread, never the audio thread). Counts the instance; the
// first instance creates the semaphore, starts the thread, fills the pitch and gain tables and seeds
// the module's random generator from the clock in seconds.
void startStreamThread();

// Engine destructor (message or job thread). Uncounts the instance; the last one stops the thread
// and waits for it to leave its loop.
void stopStreamThread();

// Engine constructor / destructor (message or job thread). Unregistering waits until the thread is
// outside its walk of the list, so once it returns the client is never called again.
void registerThreadClient(ZRKThreadClient* client);
void unregisterThreadClient(ZRKThreadClient* client);

// Any thread, the audio thread included, on behalf of a live engine (the semaphore exists exactly
// while an engine does): one wake-up of the streaming thread. Never blocks; returns false when the
// release is dropped (999 outstanding) or no engine exists.
bool signalStreamThread();

// Any thread; for tests and diagnostics.
bool isStreamThreadRunning();
int getEngineInstanceCount();
std::uint64_t getStreamThreadStartCount();

// Refill figures of the whole module since it was loaded, for tests, benchmarks and diagnostics.
// Relaxed counters, bumped once per request, per service and per half entered, never per sample.
struct StreamingCounters
{
    std::uint64_t requests = 0;   // refills posted (a note start's request for both halves counts once)
    std::uint64_t services = 0;   // requests served by the streaming thread
    std::uint64_t discarded = 0;  // requests still pending when a fresh note restarted their voice
    std::uint64_t lateHalves = 0; // halves a voice entered while a refill of its was still pending

    // Requests neither served nor discarded yet.
    std::uint64_t pending() const { return requests - services - discarded; }
};

// Any thread.
StreamingCounters getStreamingCounters();

// Audio thread (requests, late halves, discarded) or streaming thread (services): one more of each.
void countRefillRequest();
void countRefillService();
void countDiscardedRefills(std::uint64_t count);
void countLateHalf();

// Told about every service of a voice's refill; for tests (hold a refill back to starve a voice) and
// benchmarks (time the refills). Both calls come on the streaming thread, around the disk reads,
// while the voice's mutex is held.
class RefillObserver
{
public:
    virtual ~RefillObserver() = default;
    virtual void refillStarting(const MDSVoice& /*voice*/) {}
    virtual void refillFinished(const MDSVoice& /*voice*/, std::uint64_t /*nanoseconds*/) {}
};

// Any thread; null removes it. The caller keeps the observer alive until it has been removed and the
// streaming thread is idle or stopped.
void setRefillObserver(RefillObserver* observer);
// Streaming thread.
RefillObserver* getRefillObserver();
