#pragma once
#include "ToneWave.h"

#include <chrono>
#include <cstdint>

// The playback device as the tone stream uses it: ALSA's calls for one
// non-blocking stream of 48 kHz 16-bit mono, and no more. Errors are
// negative errno values, as ALSA gives them. Tests put in a fake device.
class PcmDevice {
public:
    enum class State { Prepared, Running, RanDry, Other };

    virtual ~PcmDevice() = default;

    // A negative error, with `step` saying what failed. On success the
    // buffer and period are known.
    virtual int open(const char*& step) = 0;
    virtual void close() = 0;
    // Plays out what is queued, then closes.
    virtual void drainAndClose() = 0;
    virtual std::uint64_t bufferFrames() const = 0;
    virtual std::uint64_t periodFrames() const = 0;
    // The stream goes through PipeWire's PulseAudio service, which starts a
    // stream at the next cycle of its graph.
    virtual bool startsAtNextCycle() const = 0;

    // As last seen: a running stream found dry shows only after readQueue.
    virtual State state() = 0;
    // Room for writing, and frames queued ahead of the next one written
    // (ALSA's avail and delay).
    virtual int readQueue(std::int64_t& room, std::int64_t& queued) = 0;
    // Room alone (ALSA's avail): readable before the stream has started,
    // where a server may have no delay to give yet.
    virtual std::int64_t room() = 0;
    // Queues frames [first, first + count) of `wave`: the frames taken, or an
    // error (-EAGAIN: no room). The device renders them itself, so a fake one
    // can tell which tone each frame it plays came from.
    virtual std::int64_t write(const ToneWave& wave, std::uint64_t first, std::size_t count) = 0;
    // 1 when there may be room, 0 when none came within `limit`, or an error.
    virtual int waitForRoom(std::chrono::milliseconds limit) = 0;
    virtual int start() = 0;
    virtual int prepare() = 0;
    // Discards what is queued; the stream stops.
    virtual void drop() = 0;
    // Mends the stream after `err` (a stream run dry, a suspend), or says it
    // cannot.
    virtual int recover(int err) = 0;
    virtual const char* errorText(int err) const = 0;
};
