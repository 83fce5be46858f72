#include "SoundDevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {
// A small device buffer keeps a tone's end close to the return of its call.
constexpr unsigned kBufferMicroseconds = 80'000;
constexpr std::size_t kChunkFrames = 512;
// How long the device may take no data before we count it as gone. A sound
// server may first have to wake a suspended output, and an idle one renders
// seconds at a time, so a new stream can take that long to start.
constexpr std::chrono::milliseconds kStallTime{5000};
// A lost device is tried again only after a pause in the tones (the start of
// the next play), so a play that has gone silent keeps its timing.
constexpr std::chrono::milliseconds kRetryPause{500};
// Failed writes in a row, each recovered, after which we count it as gone.
constexpr int kMaxFailedWrites = 10;

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void SleepFor(std::uint64_t frames) {
    std::this_thread::sleep_for(std::chrono::microseconds(frames * 1000 / kFramesPerMs));
}

// The one playback stream of the process, opened at the first tone.
class PcmStream {
public:
    ~PcmStream() {
        if (!pcm_)
            return;
        // Let the last tone finish rather than cut it off at exit.
        snd_pcm_nonblock(pcm_, 0);
        snd_pcm_drain(pcm_);
        snd_pcm_close(pcm_);
    }

    bool play(const ToneWave& tone) {
        if (!pcm_ && std::chrono::steady_clock::now() >= retryAt_)
            open();
        if (pcm_)
            restartIfStopped();
        const std::uint64_t unplayed = pcm_ ? write(tone) : tone.frames();
        if (pcm_)
            startIfWaiting();
        if (pcm_) {
            waitUntilNearlyPlayed();
            return true;
        }
        // Without a device the tone still takes its time. Each silent tone
        // puts the next try off, so it comes only after a pause.
        SleepFor(unplayed);
        retryAt_ = std::chrono::steady_clock::now() + kRetryPause;
        return false;
    }

private:
    void open() {
        // ALSA would print lines of its own on failure; we say it once.
        snd_lib_error_set_handler(IgnoreAlsaMessage);
        // Non-blocking, so neither a busy device nor a stalled one can hang us.
        int err = snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (err < 0) {
            pcm_ = nullptr;
            return lose("open \"default\"", err);
        }
        err = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                 kSampleRate, 1, kBufferMicroseconds);
        if (err >= 0)
            err = snd_pcm_get_params(pcm_, &bufferFrames_, &periodFrames_);
        if (err < 0)
            return lose("set up 48 kHz 16-bit mono", err);
        // A device that refuses this still plays, so its failure is no error.
        setSilence();
    }

    // Silence is written over what has been played, so running dry after the
    // last tone of a play replays nothing but silence. The start threshold
    // stays at a full buffer: a sound server given a stream that starts
    // nearly empty underruns at once, and each recovery drops what was queued.
    void setSilence() {
        snd_pcm_sw_params_t* sw;
        snd_pcm_sw_params_alloca(&sw);
        snd_pcm_uframes_t boundary = 0;
        int err = snd_pcm_sw_params_current(pcm_, sw);
        if (err >= 0)
            err = snd_pcm_sw_params_get_boundary(sw, &boundary);
        if (err >= 0)
            err = snd_pcm_sw_params_set_silence_threshold(pcm_, sw, 0);
        if (err >= 0)
            err = snd_pcm_sw_params_set_silence_size(pcm_, sw, boundary);
        if (err >= 0)
            snd_pcm_sw_params(pcm_, sw);
    }

    // Between plays the stream runs dry and stops. Restarting it, we lead
    // with silence so that the first tone of the next play sounds whole.
    void restartIfStopped() {
        // The state is as last seen until the device is asked how far it has
        // played; without that, a stream that ran dry still shows as running.
        snd_pcm_avail(pcm_);
        const snd_pcm_state_t state = snd_pcm_state(pcm_);
        if (state == SND_PCM_STATE_RUNNING)
            return;
        if (state != SND_PCM_STATE_PREPARED) {
            const int err = snd_pcm_prepare(pcm_);
            if (err < 0)
                return lose("restart", err);
        }
        write(ToneWave(0, kLeadInFrames));
    }

    // The stream starts by itself once the buffer is full. A device whose
    // buffer holds more than the lead-in and a short tone, or a recovery
    // late in a tone, leaves it waiting with its tone unplayed.
    void startIfWaiting() {
        if (snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED)
            return;
        const int err = snd_pcm_start(pcm_);
        if (err < 0)
            lose("start", err);
    }

    // Returns how many frames of `wave` never reached the device.
    std::uint64_t write(const ToneWave& wave) {
        std::array<std::int16_t, kChunkFrames> chunk;
        std::uint64_t written = 0;
        int failedWrites = 0;
        while (written < wave.frames()) {
            const std::size_t count =
                std::min<std::uint64_t>(chunk.size(), wave.frames() - written);
            wave.render(written, chunk.data(), count);
            snd_pcm_sframes_t result = snd_pcm_writei(pcm_, chunk.data(), count);
            if (result == -EAGAIN)
                result = waitForRoom();
            if (result > 0) {
                written += result;
                failedWrites = 0;
                continue;
            }
            // An underrun (EPIPE) or a suspend is recovered and we carry on;
            // an error that cannot be, or keeps coming back, means no device.
            if (result < 0 && snd_pcm_recover(pcm_, result, 1) < 0) {
                lose("write", result);
                break;
            }
            if (++failedWrites > kMaxFailedWrites) {
                lose("write", result < 0 ? result : -EIO);
                break;
            }
        }
        return wave.frames() - written;
    }

    // 0 once there is room, a negative error otherwise.
    snd_pcm_sframes_t waitForRoom() {
        const int ready = snd_pcm_wait(pcm_, static_cast<int>(kStallTime.count()));
        return ready == 0 ? -ETIMEDOUT : std::min(ready, 0);
    }

    // Waiting for the device to drain would leave a gap before the next tone;
    // returning as soon as the tone is queued would return up to a buffer
    // early. So we return once no more than two periods (40 ms of the 80 ms
    // buffer) are still queued: the caller's next tone follows without a gap,
    // and the call ends only just before its tone does.
    void waitUntilNearlyPlayed() {
        const snd_pcm_uframes_t bound = std::min(2 * periodFrames_, bufferFrames_ / 2);
        // A stalled device must not hold us for ever; the next write notices.
        const auto stalledAt = std::chrono::steady_clock::now() + kStallTime;
        while (std::chrono::steady_clock::now() < stalledAt) {
            const snd_pcm_sframes_t room = snd_pcm_avail(pcm_);
            if (room < 0 || static_cast<snd_pcm_uframes_t>(room) + bound >= bufferFrames_)
                return;
            SleepFor(std::max<std::uint64_t>(bufferFrames_ - bound - room, kFramesPerMs));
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
    }

    snd_pcm_t* pcm_ = nullptr;
    bool saidSo_ = false;
    std::chrono::steady_clock::time_point retryAt_{};
    snd_pcm_uframes_t bufferFrames_ = 0;
    snd_pcm_uframes_t periodFrames_ = 0;
};
} // namespace

bool PlayOnSoundDevice(const ToneWave& tone) {
    static PcmStream stream;
    return stream.play(tone);
}
