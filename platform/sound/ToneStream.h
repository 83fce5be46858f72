#pragma once
#include "PcmDevice.h"
#include "SoundClock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// The one playback stream of the process, opened at the first tone: where
// each tone lands on the beat, what of a tone a stall has made due, when a
// call returns, when a stream is led in and when the trail goes. The device
// and the clock are given, so tests can put in fakes of both.
class ToneStream {
public:
    ToneStream(PcmDevice& device, SoundClock& clock);
    ~ToneStream();

    // Queues `tone` and returns when no more than the margin of it is left to
    // be heard; false, after the tone's time, when no device played it.
    bool play(const ToneWave& tone);

private:
    using time_point = SoundClock::time_point;

    void open();
    void restartIfStopped();
    void resumeOnBeat();
    void startOnNextCycle();
    bool placeBeatOnNextCycle(std::int64_t room);
    ToneWave dropDue(const ToneWave& tone);
    bool prepare();
    void startIfWaiting();
    void write(const ToneWave& tone);
    std::int64_t waitForRoom();
    void waitUntilNearlyPlayed();
    void trailEachPlay();
    void lose(const char* step, int err);

    PcmDevice& device_;
    SoundClock& clock_;
    // One lock for the stream: a call holds it throughout, the thread that
    // queues the trail after a play takes it between calls.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t calls_ = 0;
    // The current or last call has seen its tone queued.
    bool sawQueued_ = false;
    bool closing_ = false;
    bool open_ = false;
    bool saidSo_ = false;
    bool started_ = false;
    // The last call saw its tone queued and then the queue empty.
    bool ranDry_ = false;
    time_point retryAt_{};
    time_point lastReturn_{};
    // When the next frame written will be heard, and how much of the coming
    // tones a stall has made due without being heard.
    time_point beatAt_{};
    std::uint64_t dropFrames_ = 0;
    // When the tones given so far end by the clock, had none been held up.
    time_point heardBy_{};
    std::thread watcher_;
};
