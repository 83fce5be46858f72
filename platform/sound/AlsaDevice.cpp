#include "AlsaDevice.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {
// Room for the margin and a whole tone of "play" (up to 1000 ms), so a call
// writes its tone at once and the queue always ends on a tone's faded end:
// should a longer stall still run it dry, the sound stops without a click.
constexpr unsigned bufferMicroseconds = 1'300'000;
// The device moves data in periods. A period of 1024 frames (21 ms) lets a
// PipeWire graph run at its default quantum instead of being pushed to short
// deadlines by us; the reserve lives in the buffer.
constexpr snd_pcm_uframes_t devicePeriodFrames = 1024;
constexpr std::size_t chunkFrames = 512;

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
} // namespace

int AlsaDevice::open(const char*& step) {
    // ALSA would print lines of its own on failure; the tone stream says it
    // once.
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
        step = "open \"default\"";
        return err;
    }
    step = "set up 48 kHz 16-bit mono";
    err = setHardware();
    if (err >= 0)
        err = setSoftware();
    return err;
}

int AlsaDevice::setHardware() {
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

// The start threshold is a full buffer: a sound server given a stream that
// starts nearly empty underruns at once, and each recovery drops what was
// queued; the tone stream starts the stream itself.
int AlsaDevice::setSoftware() {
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

void AlsaDevice::close() {
    if (pcm_)
        snd_pcm_close(pcm_);
    pcm_ = nullptr;
}

void AlsaDevice::drainAndClose() {
    snd_pcm_nonblock(pcm_, 0);
    snd_pcm_drain(pcm_);
    close();
}

PcmDevice::State AlsaDevice::state() {
    switch (snd_pcm_state(pcm_)) {
    case SND_PCM_STATE_PREPARED:
        return State::Prepared;
    case SND_PCM_STATE_RUNNING:
        return State::Running;
    case SND_PCM_STATE_XRUN:
        return State::RanDry;
    default:
        return State::Other;
    }
}

int AlsaDevice::readQueue(std::int64_t& room, std::int64_t& queued) {
    snd_pcm_sframes_t avail = 0, delay = 0;
    const int err = snd_pcm_avail_delay(pcm_, &avail, &delay);
    room = avail;
    queued = delay;
    return err;
}

std::int64_t AlsaDevice::room() {
    return snd_pcm_avail(pcm_);
}

std::int64_t AlsaDevice::write(const ToneWave& wave, std::uint64_t first, std::size_t count) {
    std::array<std::int16_t, chunkFrames> chunk;
    count = std::min(count, chunk.size());
    wave.render(first, chunk.data(), count);
    return snd_pcm_writei(pcm_, chunk.data(), count);
}

int AlsaDevice::waitForRoom(std::chrono::milliseconds limit) {
    return snd_pcm_wait(pcm_, static_cast<int>(limit.count()));
}

int AlsaDevice::start() {
    return snd_pcm_start(pcm_);
}

int AlsaDevice::prepare() {
    return snd_pcm_prepare(pcm_);
}

void AlsaDevice::drop() {
    snd_pcm_drop(pcm_);
}

int AlsaDevice::recover(int err) {
    return snd_pcm_recover(pcm_, err, 1);
}

const char* AlsaDevice::errorText(int err) const {
    return snd_strerror(err);
}
