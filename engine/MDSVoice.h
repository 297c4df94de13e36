#pragma once

#include "engine/MVoice.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

class MInstrument;

// A voice that plays a streamed sample: the zone's head first, then two half-buffers of one block
// each, which the streaming thread refills from disk while the voice plays the other half. Each half
// holds streamBufferLength frames of two values, 16-bit integers or floats by the instrument's
// setting, whatever the sample's channel count. The two threads hand the halves over value by value
// through relaxed atomic access, so a refill that is late, or a read of the next half's first frames
// during its refill, finds whole values from one block or the other; neither thread ever waits.
class MDSVoice : public MVoice
{
public:
    // Job or message thread, while the pool is built.
    MDSVoice() = default;
    // Job or message thread, while the pool is rebuilt or the engine destroyed.
    ~MDSVoice() override;

    // Job or message thread, while the pool is built: two zero-filled halves sized from the in-use
    // settings (int16 when stream16Bit is nonzero, else float). A length below 1, or memory that
    // cannot be had, leaves the voice without halves (it then plays silence after the head). A zone
    // whose block length or sample type differs from the halves is never read into them.
    void allocateStreamBuffers(const MInstrument& instrument);

    // Audio thread. A fresh note primes the stream under the voice mutex: the head plays at once and
    // both halves are requested. When a refill holds the mutex, the note stays queued on the idle
    // voice and is tried again at the next rendered sample (the audio thread never waits on disk).
    bool startNote(MZone* newZone, std::uint8_t newNote, std::uint8_t velocity, std::uint8_t tag) override;
    // Audio thread: retries a note deferred by startNote, then renders as any voice.
    bool renderNextSample(float& left, float& right) override;
    // Audio thread: the frame at the voice's stream position (the argument is not used); steps the
    // stream position and requests the refill of each half it leaves.
    void getInterpolatedFrame(double framePosition, float& left, float& right) override;
    // Audio thread: index in the head (before the first half) or in the current or next half.
    void getFrame(std::uint64_t index, float& left, float& right, bool fromNextHalf) override;
    // Audio thread: a run ends with the sample after which the voice enters another half, where the
    // refill request and the frames' source change.
    int renderRun(float* left, float* right, int count, const MVoiceRunPitch& pitch) override;
    bool canRenderInRuns() const override
    {
        return !relaxedLoad(queued) && isStreaming && streamBufferLength >= 2;
    }

    // Any thread, for tests: the mutex the streaming thread holds while it serves this voice.
    std::mutex& getVoiceMutex() { return voiceMutex; }
    // Audio thread, or a test between renders once getPendingRefills() has shown 0 (the stream
    // position and half are the audio thread's; the next file position is the service's).
    double getStreamPosition() const { return streamPosition; }
    std::int32_t getCurrentHalf() const { return currentHalf; }
    std::uint64_t getNextFilePosition() const { return nextFilePosition; }

    // Audio thread: asks the streaming thread to refill `half` (0 or 1; -1 for both). Never blocks;
    // a release past the semaphore's maximum is dropped and served at a later wake-up.
    void requestRefill(int half);

    // Streaming thread, under the voice mutex: serves one pending request, if any, by reading the
    // requested half (or both, for a note's first request) from the zone, continuing at the next
    // file position. A voice that never had a zone keeps its requests. True when a request was served.
    bool serviceStream();
    // Job thread, with the engine's service lock held, before zones are deleted: the requests of this
    // voice are dropped, so that no service reads a zone that is gone.
    void dropPendingRefills();

    // Any thread: what the pool was built with.
    std::int32_t getHalfLength() const { return halfLength; }
    bool hasInt16Halves() const { return int16Halves[0] != nullptr; }
    bool hasFloatHalves() const { return floatHalves[0] != nullptr; }
    const std::int16_t* getInt16Half(int half) const { return int16Halves[half & 1].get(); }
    const float* getFloatHalf(int half) const { return floatHalves[half & 1].get(); }

    // Any thread: requests posted and not yet served (an acquire: a 0 makes every served refill
    // visible), and the half last requested.
    int getPendingRefills() const { return pendingRefills.load(std::memory_order_acquire); }
    int getRequestedHalf() const { return requestedHalf.load(std::memory_order_acquire); }

protected:
    double streamPosition = 0.0;
    std::uint64_t nextFilePosition = 0;
    std::int32_t currentHalf = -1;
    // Zeroed by calloc: fresh pages cost nothing until a refill writes them.
    struct FreeMemory
    {
        void operator()(void* memory) const { std::free(memory); }
    };
    std::unique_ptr<float[], FreeMemory> floatHalves[2];
    std::unique_ptr<std::int16_t[], FreeMemory> int16Halves[2];
    std::atomic<std::int32_t> pendingRefills{0};
    std::atomic<std::int32_t> requestedHalf{-1};
    std::mutex voiceMutex;

private:
    // Audio thread: the stream position `rate` on from `from`; the half a stream position lies in (the
    // current one while it is in the head); entering another half, which requests the refill of the
    // one left.
    static double nextStreamPosition(double from, double rate);
    std::int32_t halfAt(double at) const;
    // The last stream position from the current one on that is still in the current half: the
    // half's block grows with the position, so positions between the two need no new look.
    double lastPositionInCurrentHalf() const;
    void enterHalf(std::int32_t half);
    // Audio thread, outside the voice mutex, once a request is posted: the streaming thread is woken,
    // or the request served at once when the engine serves refills in step.
    void passRequestOn(const MInstrument* engine);
    // Audio thread: the stream position of each step of a run, which it cuts after a step that enters
    // another half; that half, or the current one. The frame of a step is read at the position before
    // it, which steps by the rate before the step's pitch step.
    std::int32_t stepStreamRun(RunSteps& run, double* streamFrame, double& streamAfter) const;
    // Audio thread: the frames of a run at stream positions `at`, all in the current half or head.
    void streamFramesOfRun(const double* at, int count, float* left, float* right);

    // Streaming thread, under the voice mutex.
    void refillHalf(int half);
    bool canRefillFrom(const MZone& source) const;

    std::int32_t halfLength = 0;
};
