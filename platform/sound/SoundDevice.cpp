#include "SoundDevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// Room for the margin and a whole tone of "play" (up to 1000 ms), so a call
// writes its tone at once and the queue always ends on a tone's faded end:
// should a longer stall still run it dry, the sound stops without a click.
constexpr unsigned bufferMicroseconds = 1'300'000;
// The device moves data in periods. A period of 1024 frames (21 ms) lets a
// PipeWire graph run at its default quantum instead of being pushed to short
// deadlines by us; the reserve lives in the buffer.
constexpr snd_pcm_uframes_t devicePeriodFrames = 1024;
constexpr std::size_t chunkFrames = 512;
// How long the device may take no data before we count it as gone. A sound
// server may first have to wake a suspended output, and an idle one renders
// seconds at a time, so a new stream can take that long to start.
constexpr std::chrono::milliseconds stallTime{5000};
// A lost device is tried again only after a pause in the tones (the start of
// the next play), so a play that has gone silent keeps its timing.
constexpr std::chrono::milliseconds retryPause{500};
// Failed writes in a row, each recovered, after which we count it as gone.
constexpr int maxFailedWrites = 10;
// A stream found dry this soon after the previous call returned was stalled
// in the middle of a play; a dry stream found later had a pause (a person
// starting the next play needs longer than this) and starts afresh.
constexpr std::chrono::milliseconds nextCallWithin{100};
// Less than this still queued counts as dry for the beat: such a reading
// says more about the stall than about when the queue will be heard.
constexpr snd_pcm_sframes_t nearlyDryFrames = 10 * framesPerMs;
// How long before the queue runs out the silence after a play's last tone
// is queued: a server cycle (21 ms at our period) and room for this thread
// to wake.
constexpr std::chrono::milliseconds trailAhead{100};
// How long we look for the next cycle of PipeWire's graph (see
// placeBeatOnNextCycle): one cycle, and room for a restarted stream to join.
constexpr std::chrono::milliseconds nextCycleWithin{40};

// Through PipeWire's own ALSA plugin the queue sits in our process and a
// thread of ours hands it on, so a stop of the player is heard however much
// is queued. PipeWire's PulseAudio service, like PulseAudio, holds the queue
// in the server; where ALSA's default is that plugin, we go through the
// service when it answers.
bool defaultIsPipeWire() {
    snd_config_t* device = nullptr;
    if (snd_config_update() < 0 ||
        snd_config_search_definition(snd_config, "pcm", "default", &device) < 0)
        return false;
    snd_config_t* type = nullptr;
    const char* name = nullptr;
    const bool pipewire = snd_config_search(device, "type", &type) >= 0 &&
                          snd_config_get_string(type, &name) >= 0 &&
                          std::string_view(name) == "pipewire";
    snd_config_delete(device);
    return pipewire;
}

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

Clock::duration framesToTime(std::int64_t frames) {
    return std::chrono::microseconds(frames * 1000 / std::int64_t{framesPerMs});
}

// The one playback stream of the process, opened at the first tone.
class PcmStream {
public:
    PcmStream() : watcher_([this] { trailEachPlay(); }) {}

    ~PcmStream() {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_one();
        watcher_.join();
        if (!pcm_)
            return;
        // Let the last tone finish rather than cut it off at exit.
        snd_pcm_avail(pcm_);
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING)
            write(ToneWave(0, trailFrames));
        if (!pcm_)
            return;
        startIfWaiting();
        snd_pcm_nonblock(pcm_, 0);
        snd_pcm_drain(pcm_);
        snd_pcm_close(pcm_);
    }

    bool play(const ToneWave& tone) {
        const std::lock_guard lock(mutex_);
        ++calls_;
        sawQueued_ = false;
        heardBy_ = std::max(heardBy_, Clock::now()) + framesToTime(tone.frames());
        if (!pcm_ && Clock::now() >= retryAt_)
            open();
        if (pcm_)
            restartIfStopped();
        if (pcm_)
            write(dropDue(tone));
        if (pcm_)
            startIfWaiting();
        if (pcm_) {
            waitUntilNearlyPlayed();
            lastReturn_ = Clock::now();
            wake_.notify_one();
            return true;
        }
        // Without a device the tone still takes its time, and so does what
        // the device held when it was lost. Each silent tone puts the next
        // try off, so it comes only after a pause.
        std::this_thread::sleep_until(heardBy_);
        retryAt_ = Clock::now() + retryPause;
        return false;
    }

private:
    void open() {
        // ALSA would print lines of its own on failure; we say it once.
        snd_lib_error_set_handler(ignoreAlsaMessage);
        // Non-blocking, so neither a busy device nor a stalled one can hang us.
        int err = -ENOENT;
        if (defaultIsPipeWire())
            err = snd_pcm_open(&pcm_, "pulse", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        viaPipeWire_ = err >= 0;
        if (err < 0)
            err = snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (err < 0) {
            pcm_ = nullptr;
            return lose("open \"default\"", err);
        }
        err = setHardware();
        if (err < 0)
            return lose("set up 48 kHz 16-bit mono", err);
        err = setSoftware();
        if (err < 0)
            return lose("set up 48 kHz 16-bit mono", err);
        dropFrames_ = 0;
    }

    int setHardware() {
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca(&hw);
        unsigned rate = sampleRate;
        snd_pcm_uframes_t period = devicePeriodFrames;
        unsigned bufferTime = bufferMicroseconds;
        int err = snd_pcm_hw_params_any(pcm_, hw);
        if (err >= 0)
            err = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
        if (err >= 0)
            err = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16);
        if (err >= 0)
            err = snd_pcm_hw_params_set_channels(pcm_, hw, 1);
        if (err >= 0)
            err = snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1);
        if (err >= 0)
            err = snd_pcm_hw_params_set_rate(pcm_, hw, rate, 0);
        if (err >= 0)
            err = snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr);
        if (err >= 0)
            err = snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &bufferTime, nullptr);
        if (err >= 0)
            err = snd_pcm_hw_params(pcm_, hw);
        if (err >= 0)
            err = snd_pcm_get_params(pcm_, &bufferFrames_, &periodFrames_);
        return err;
    }

    // The start threshold is a full buffer: a sound server given a stream
    // that starts nearly empty underruns at once, and each recovery drops
    // what was queued; we start the stream ourselves (startIfWaiting).
    int setSoftware() {
        snd_pcm_sw_params_t* sw;
        snd_pcm_sw_params_alloca(&sw);
        int err = snd_pcm_sw_params_current(pcm_, sw);
        if (err >= 0)
            err = snd_pcm_sw_params_set_start_threshold(pcm_, sw, bufferFrames_);
        if (err >= 0)
            err = snd_pcm_sw_params_set_avail_min(pcm_, sw, periodFrames_);
        if (err >= 0)
            err = snd_pcm_sw_params(pcm_, sw);
        if (err < 0)
            return err;
        // Silence is written over what has been played, so running dry after
        // the last tone of a play replays nothing but silence. A device that
        // refuses this still plays, so its failure is no error.
        snd_pcm_uframes_t boundary = 0;
        if (snd_pcm_sw_params_get_boundary(sw, &boundary) >= 0 &&
            snd_pcm_sw_params_set_silence_threshold(pcm_, sw, 0) >= 0 &&
            snd_pcm_sw_params_set_silence_size(pcm_, sw, boundary) >= 0)
            snd_pcm_sw_params(pcm_, sw);
        return 0;
    }

    // A stream that has run dry is started again. After a pause (between
    // plays) we lead with silence, so that the first tone of the next play
    // sounds whole. In the middle of a play it resumes on the beat instead.
    void restartIfStopped() {
        // The state is as last seen until the device is asked how far it has
        // played; without that, a stream that ran dry still shows as running.
        snd_pcm_sframes_t avail = 0, delay = 0;
        snd_pcm_avail_delay(pcm_, &avail, &delay);
        const snd_pcm_state_t state = snd_pcm_state(pcm_);
        const bool midPlay = started_ && Clock::now() - lastReturn_ < nextCallWithin;
        if (state == SND_PCM_STATE_RUNNING) {
            // PipeWire's PulseAudio service lets a stream run dry without
            // saying so, and would then play the rest of the play late by
            // the stall; so a queue seen to empty in mid-play counts as run
            // dry. (A device that is never seen holding anything, such as a
            // file, plays on.)
            if (!midPlay || !ranDry_ || delay > nearlyDryFrames)
                return;
            snd_pcm_drop(pcm_);
            return resumeOnBeat();
        }
        if (midPlay)
            return resumeOnBeat();
        dropFrames_ = 0;
        started_ = false;
        if (state != SND_PCM_STATE_PREPARED && !prepare())
            return;
        write(ToneWave(0, leadInFrames));
    }

    // After a stall that ran the stream dry: sound comes back at once, and
    // what should have sounded meanwhile is dropped rather than played late,
    // so every later tone keeps its place on the beat.
    void resumeOnBeat() {
        if (!prepare())
            return;
        const auto beat = beatAt_;
        if (viaPipeWire_) {
            startOnNextCycle();
        } else {
            // A period of silence gets the stream going and falls into the
            // gap. The stream starts once the rest of the tone is queued
            // behind it (see play): a sound server's report of how much it
            // holds is not to be trusted so soon after a restart, so we go
            // by what we wrote.
            const auto heardAt = Clock::now() + framesToTime(periodFrames_);
            write(ToneWave(0, periodFrames_));
            beatAt_ = heardAt;
        }
        const auto late =
            std::chrono::duration_cast<std::chrono::microseconds>(beatAt_ - beat).count();
        dropFrames_ += std::max<std::int64_t>(late, 0) * std::int64_t{framesPerMs} / 1000;
    }

    // Through PipeWire's PulseAudio service the restarted stream is a new one
    // in the server, which starts at the next cycle of the graph (21 ms at
    // our period). We start it on silence and see which cycle took it before
    // the tone is written. The silence lasts longer than we look for that
    // cycle.
    void startOnNextCycle() {
        const std::uint64_t silence = 3 * std::uint64_t{periodFrames_};
        write(ToneWave(0, silence));
        if (!pcm_)
            return;
        const snd_pcm_sframes_t avail = snd_pcm_avail(pcm_);
        beatAt_ = Clock::now() + framesToTime(silence);
        startIfWaiting();
        if (pcm_)
            placeBeatOnNextCycle(avail);
    }

    // PipeWire's PulseAudio service takes a cycle's worth of a stream at the
    // start of each cycle of its graph and at once makes room for as much,
    // so room appearing marks when what was queued started to sound, to a
    // fraction of a millisecond. Its readings of the delay are off by up to
    // a cycle, and stand still for the first 100 ms or so of a stream. Room
    // is looked for from `avail`; if no cycle comes (the stream has run
    // dry, or the server is stalled), the beat stays as it was.
    bool placeBeatOnNextCycle(snd_pcm_sframes_t avail) {
        const auto giveUp = Clock::now() + nextCycleWithin;
        while (Clock::now() < giveUp) {
            const snd_pcm_sframes_t now = snd_pcm_avail(pcm_);
            if (now < 0)
                return false;
            if (now != avail) {
                beatAt_ = Clock::now() + framesToTime(bufferFrames_ - avail);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        return false;
    }

    // `tone` without the part of it that a stall has made due already.
    ToneWave dropDue(const ToneWave& tone) {
        const std::uint64_t drop = std::min<std::uint64_t>(dropFrames_, tone.frames());
        dropFrames_ -= drop;
        return drop ? tone.resumedAt(drop) : tone;
    }

    bool prepare() {
        const int err = snd_pcm_prepare(pcm_);
        if (err < 0)
            lose("restart", err);
        return err >= 0;
    }

    // The stream starts by itself once the buffer is full. A device whose
    // buffer holds more than the lead-in and a tone, or a recovery late in a
    // tone, leaves it waiting with its tone unplayed.
    void startIfWaiting() {
        if (snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED)
            return;
        const int err = snd_pcm_start(pcm_);
        if (err < 0)
            lose("start", err);
    }

    void write(const ToneWave& tone) {
        ToneWave wave = tone;
        std::array<std::int16_t, chunkFrames> chunk;
        std::uint64_t written = wave.start();
        int failedWrites = 0;
        while (written < wave.frames()) {
            const std::size_t count =
                std::min<std::uint64_t>(chunk.size(), wave.frames() - written);
            wave.render(written, chunk.data(), count);
            snd_pcm_sframes_t result = snd_pcm_writei(pcm_, chunk.data(), count);
            if (result == -EAGAIN) {
                // A full buffer that has not been started yet (a long tone
                // after a restart) would never make room.
                startIfWaiting();
                if (!pcm_)
                    break;
                result = waitForRoom();
            }
            if (result > 0) {
                written += result;
                beatAt_ += framesToTime(result);
                failedWrites = 0;
                continue;
            }
            if (result == -EPIPE && started_) {
                // Ran dry while a long tone waited for room: go on from
                // where the beat is now.
                resumeOnBeat();
                if (!pcm_)
                    break;
                wave = dropDue(tone.resumedAt(written));
                written = wave.start();
                continue;
            }
            // A suspend is recovered and we carry on; an error that cannot
            // be, or keeps coming back, means no device.
            if (result < 0 && snd_pcm_recover(pcm_, result, 1) < 0) {
                lose("write", result);
                break;
            }
            if (++failedWrites > maxFailedWrites) {
                lose("write", result < 0 ? result : -EIO);
                break;
            }
        }
    }

    // 0 once there is room, a negative error otherwise.
    snd_pcm_sframes_t waitForRoom() {
        const int ready = snd_pcm_wait(pcm_, static_cast<int>(stallTime.count()));
        return ready == 0 ? -ETIMEDOUT : std::min(ready, 0);
    }

    // Waiting for the device to drain would leave a gap before the next tone;
    // returning as soon as the tone is queued would return up to a buffer
    // early. So we return once no more than the margin is still to be heard:
    // the caller's next tone is queued long before the device needs it, and
    // N calls of t ms take N x t ms.
    void waitUntilNearlyPlayed() {
        // A stalled device must not hold us for ever; the next write notices.
        const auto stalledAt = Clock::now() + stallTime;
        ranDry_ = false;
        bool placed = false;
        while (Clock::now() < stalledAt) {
            snd_pcm_sframes_t avail = 0, delay = 0;
            if (snd_pcm_avail_delay(pcm_, &avail, &delay) < 0 ||
                snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING)
                return;
            started_ = true;
            if (delay <= nearlyDryFrames) {
                ranDry_ = sawQueued_;
                return;
            }
            sawQueued_ = true;
            // Where the next tone will sound; kept from the last call before
            // a stall, so a stream that runs dry knows the beat.
            if (viaPipeWire_ && !placed)
                placed = placeBeatOnNextCycle(avail);
            if (!placed)
                beatAt_ = Clock::now() + framesToTime(delay);
            const auto returnAt = beatAt_ - framesToTime(marginFrames);
            if (Clock::now() >= returnAt)
                return;
            std::this_thread::sleep_until(returnAt);
        }
    }

    // PipeWire's PulseAudio service plays only whole cycles of a stream that
    // has run dry and keeps the rest until more comes: the end of the last
    // tone of a play would be cut with a click and heard at the start of the
    // next play. So when a call has returned with its tone queued and no
    // call follows by shortly before the queue runs out, silence is queued
    // after the tone. A stall of the whole process stops this thread too.
    // Until the play is over (no call within nextCallWithin of the last
    // return) we wait even so: a call that returned late, after a stall, has
    // less than trailAhead queued, and silence put in before the next call
    // would sound in the middle of the play.
    void trailEachPlay() {
        std::unique_lock lock(mutex_);
        std::uint64_t trailed = 0;
        for (;;) {
            wake_.wait(lock, [&] { return closing_ || (sawQueued_ && calls_ != trailed); });
            if (closing_)
                return;
            const auto calls = calls_;
            const auto trailAt = std::max(beatAt_ - trailAhead, lastReturn_ + nextCallWithin);
            if (wake_.wait_until(lock, trailAt, [&] { return closing_ || calls_ != calls; }))
                continue;
            trailed = calls;
            // Only behind a tone still queued: into a queue run dry it would
            // only put the next tone late.
            if (pcm_ && Clock::now() < beatAt_ && snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING)
                write(ToneWave(0, trailFrames));
        }
    }

    // Closes the stream; a later call opens it again (see play).
    void lose(const char* step, int err) {
        if (!saidSo_)
            std::fprintf(stderr, "zarvane: no sound device (%s: %s); playing silently\n", step,
                         snd_strerror(err));
        saidSo_ = true;
        if (pcm_)
            snd_pcm_close(pcm_);
        pcm_ = nullptr;
        started_ = false;
    }

    // One lock for the stream: a call holds it throughout, the thread that
    // queues the trail after a play takes it between calls.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t calls_ = 0;
    // The current or last call has seen its tone queued.
    bool sawQueued_ = false;
    bool closing_ = false;
    snd_pcm_t* pcm_ = nullptr;
    // Opened through PipeWire's PulseAudio service (see open).
    bool viaPipeWire_ = false;
    bool saidSo_ = false;
    bool started_ = false;
    // The last call saw its tone queued and then the queue empty.
    bool ranDry_ = false;
    Clock::time_point retryAt_{};
    Clock::time_point lastReturn_{};
    // When the next frame written will be heard, and how much of the coming
    // tones a stall has made due without being heard.
    Clock::time_point beatAt_{};
    // When the tones given so far end by the clock, had none been held up.
    Clock::time_point heardBy_{};
    std::uint64_t dropFrames_ = 0;
    snd_pcm_uframes_t bufferFrames_ = 0;
    snd_pcm_uframes_t periodFrames_ = 0;
    std::thread watcher_;
};
} // namespace

bool PlayOnSoundDevice(const ToneWave& tone) {
    static PcmStream stream;
    return stream.play(tone);
}
