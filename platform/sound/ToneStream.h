#pragma once
#include "PcmDevice.h"
#include "SoundClock.h"

#include <cstdint>

// The one playback stream of the process, opened at the first tone: where
// each tone lands on the beat, what of a tone a stall has made due, when a
// call returns, when a stream is led in and when the trail goes. The device
// and the clock are given, so tests can put in fakes of both.
class ToneStream {
public:
    ToneStream(PcmDevice& device, SoundClock& clock);
    ~ToneStream();

    // Queues `tone` and returns when no more than the margin of it is left to
    // be heard (on a device that shows nothing queued, when it has ended by
    // the clock); false, after the tone's time, when no device played it.
    bool play(const ToneWave& tone);
    // The caller's play is over: silence goes behind its last tone, and the
    // next tone starts a new play.
    void endOfPlay();

private:
    using time_point = SoundClock::time_point;

    void open();
    PcmDevice::State stateNow(std::int64_t& queued);
    void restartIfStopped();
    void resumeOnBeat();
    void placeRestartedStream();
    bool placeBeatOnNextCycle(std::int64_t room);
    void placeBeatOnSettledDelay(std::int64_t room, std::uint64_t silence);
    ToneWave dropDue(const ToneWave& tone);
    bool prepare();
    void startIfWaiting();
    void write(const ToneWave& tone);
    void waitUntilNearlyPlayed();
    void lose(const char* step, int err);

    PcmDevice& device_;
    SoundClock& clock_;
    // The current or last call has seen its tone queued.
    bool sawQueued_ = false;
    // The device has shown something queued since it was opened.
    bool showsQueue_ = false;
    // A call came since the last end of a play.
    bool playing_ = false;
    bool open_ = false;
    bool saidSo_ = false;
    bool started_ = false;
    // The last call saw its tone queued and then the queue empty.
    bool ranDry_ = false;
    time_point retryAt_{};
    // When the next frame written will be heard, and how much of the coming
    // tones a stall has made due without being heard.
    time_point beatAt_{};
    std::uint64_t dropFrames_ = 0;
    // When the tones given so far end by the clock, had none been held up.
    time_point heardBy_{};
};
