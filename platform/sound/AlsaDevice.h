/*
 * Declares the ALSA form of PcmDevice: open picks the stream and sets it up through setHardware
 * then setSoftware, and the other overrides map onto single ALSA calls on pcm_.
 */
#pragma once
#include "PcmDevice.h"

#include <alsa/asoundlib.h>

// ALSA's default device, or on a PipeWire desktop its PulseAudio service
// (see open).
class AlsaDevice : public PcmDevice {
public:
    int open(const char*& step) override;
    void close() override;
    void drainAndClose() override;
    std::uint64_t bufferFrames() const override { return bufferFrames_; }
    std::uint64_t periodFrames() const override { return periodFrames_; }
    // True only when open found PipeWire's plugin as the default and reached "pulse".
    bool startsAtNextCycle() const override { return viaPipeWire_; }
    State state() override;
    int readQueue(std::int64_t& room, std::int64_t& queued) override;
    std::int64_t room() override;
    std::int64_t write(const ToneWave& wave, std::uint64_t first, std::size_t count) override;
    int waitForRoom(std::chrono::milliseconds limit) override;
    int start() override;
    int prepare() override;
    void drop() override;
    int recover(int err) override;
    const char* errorText(int err) const override;

private:
    int setHardware();
    int setSoftware();

    // Null when closed or when open failed.
    snd_pcm_t* pcm_ = nullptr;
    bool viaPipeWire_ = false;
    // Read back after the hardware setup; setSoftware uses them for the start threshold and
    // wake-up level.
    snd_pcm_uframes_t bufferFrames_ = 0;
    snd_pcm_uframes_t periodFrames_ = 0;
};
