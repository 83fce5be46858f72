#include "ToneStream.h"

#include "SoundDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

namespace {
using std::chrono::milliseconds;

constexpr std::size_t chunkFrames = 512;
// How long the device may take no data before we count it as gone. A sound
// server may first have to wake a suspended output, and an idle one renders
// seconds at a time, so a new stream can take that long to start.
constexpr milliseconds stallTime{5000};
// A lost device is tried again only after a pause in the tones (the start of
// the next play), so a play that has gone silent keeps its timing.
constexpr milliseconds retryPause{500};
// Failed writes in a row, each recovered, after which we count it as gone.
constexpr int maxFailedWrites = 10;
// Less than this still queued counts as dry for the beat: such a reading
// says more about the stall than about when the queue will be heard.
constexpr std::int64_t nearlyDryFrames = 10 * framesPerMs;
// How long we look for the next cycle of PipeWire's graph (see
// placeBeatOnNextCycle): one cycle, and room for a restarted stream to join.
constexpr milliseconds nextCycleWithin{40};
// How long we read a restarted stream's report of its delay at most (see
// placeBeatOnSettledDelay): well past the latency of a sink that mixes ahead
// without rewinding.
constexpr milliseconds settleWithin{300};
// A report that took longer than this to read says less than the clock.
constexpr std::chrono::microseconds readWithin{1000};
// Room for a fresh report from the server to arrive, on a busy machine too.
constexpr milliseconds reportSlack{30};
// How long, and how closely, the reports must agree to count.
constexpr milliseconds steadyFor{10};
constexpr std::chrono::microseconds steadyWithin{250};

std::chrono::microseconds framesToTime(std::int64_t frames) {
    return std::chrono::microseconds(frames * 1000 / std::int64_t{framesPerMs});
}
} // namespace

ToneStream::ToneStream(PcmDevice& device, SoundClock& clock) : device_(device), clock_(clock) {}

ToneStream::~ToneStream() {
    if (!open_)
        return;
    // Let the last tone finish rather than cut it off at exit.
    std::int64_t queued = 0;
    if (stateNow(queued) == PcmDevice::State::Running)
        write(ToneWave(0, trailFrames));
    if (!open_)
        return;
    startIfWaiting();
    device_.drainAndClose();
}

bool ToneStream::play(const ToneWave& tone) {
    sawQueued_ = false;
    heardBy_ = std::max(heardBy_, clock_.now()) + framesToTime(tone.frames());
    if (!open_ && clock_.now() >= retryAt_)
        open();
    if (open_)
        restartIfStopped();
    playing_ = true;
    if (open_)
        write(dropDue(tone));
    if (open_)
        startIfWaiting();
    if (open_) {
        waitUntilNearlyPlayed();
        return true;
    }
    // Without a device the tone still takes its time, and so does what
    // the device held when it was lost. Each silent tone puts the next
    // try off, so it comes only after a pause.
    clock_.sleepUntil(heardBy_);
    retryAt_ = clock_.now() + retryPause;
    return false;
}

void ToneStream::open() {
    const char* step = "";
    const int err = device_.open(step);
    open_ = true;
    if (err < 0)
        return lose(step, err);
    dropFrames_ = 0;
    showsQueue_ = false;
}

// The state is as last seen until the device is asked how far it has played;
// without that, a stream that ran dry still shows as running. `queued` is
// what the device holds.
PcmDevice::State ToneStream::stateNow(std::int64_t& queued) {
    std::int64_t room = 0;
    device_.readQueue(room, queued);
    return device_.state();
}

// A stream that has run dry is started again. After a pause (between plays)
// we lead with silence, so that the first tone of the next play sounds
// whole. In the middle of a play it resumes on the beat instead.
void ToneStream::restartIfStopped() {
    std::int64_t queued = 0;
    const PcmDevice::State state = stateNow(queued);
    const bool midPlay = started_ && playing_;
    if (state == PcmDevice::State::Running) {
        // PipeWire's PulseAudio service lets a stream run dry without saying
        // so, and would then play the rest of the play late by the stall;
        // so a queue seen to empty in mid-play counts as run dry. (A device
        // that is never seen holding anything, such as a file, plays on.)
        if (!midPlay || !ranDry_ || queued > nearlyDryFrames)
            return;
        device_.drop();
        return resumeOnBeat();
    }
    if (midPlay)
        return resumeOnBeat();
    dropFrames_ = 0;
    started_ = false;
    if (state != PcmDevice::State::Prepared && !prepare())
        return;
    write(ToneWave(0, leadInFrames));
}

// After a stall that ran the stream dry: sound comes back at once, and what
// should have sounded meanwhile is dropped rather than played late, so every
// later tone keeps its place on the beat.
void ToneStream::resumeOnBeat() {
    if (!prepare())
        return;
    const auto beat = beatAt_;
    placeRestartedStream();
    const auto late = std::chrono::duration_cast<std::chrono::microseconds>(beatAt_ - beat).count();
    dropFrames_ += std::max<std::int64_t>(late, 0) * std::int64_t{framesPerMs} / 1000;
}

// Where the next frame written to a stream restarted after a stall will be
// heard (beatAt_): the one place that decides it. The restarted stream is a
// new one in the sound server, and where it starts is the server's to say:
// we start it on silence, which falls into the gap, and place the beat from
// what the server shows before the tone is written.
void ToneStream::placeRestartedStream() {
    const std::uint64_t silence = 3 * device_.periodFrames();
    write(ToneWave(0, silence));
    if (!open_)
        return;
    // Room, not the delay: a stream not yet started has none to give.
    const std::int64_t room = device_.room();
    beatAt_ = clock_.now() + framesToTime(silence);
    startIfWaiting();
    if (open_ && room >= 0 && device_.startsAtNextCycle())
        placeBeatOnNextCycle(room);
    else if (open_ && room >= 0)
        placeBeatOnSettledDelay(room, silence);
}

// A sound server plays a restarted stream at once on a sink that can rewind
// what it has mixed ahead, but only after that (up to the sink's latency) on
// one that cannot. Its report of the delay says which, once it comes from
// after the server has taken some of the stream. Until then the report runs
// on from the start as if the stream played, then stands still, putting the
// beat early. So the beat goes where the report puts it once it has held for
// steadyFor and one is sure to have come after room (more than `room`):
// PulseAudio's client library asks for a report at intervals that double
// from 10 ms after the start, so after room at t one comes by 2t + 10 ms. A
// report of nothing queued says nothing yet. The silence is topped up
// meanwhile, by what was written: a stream that starts late holds more.
void ToneStream::placeBeatOnSettledDelay(std::int64_t room, std::uint64_t silence) {
    const auto start = clock_.now();
    const auto giveUp = start + settleWithin;
    const auto period = device_.periodFrames();
    std::uint64_t topped = 0;
    std::optional<time_point> reportedBy;
    // Where the reports holding steady put the end of the silence written
    // first, and since when they have.
    std::optional<time_point> steady;
    time_point steadySince{};
    while (open_ && clock_.now() < giveUp) {
        std::int64_t now = 0, queued = 0;
        const auto before = clock_.now();
        if (device_.readQueue(now, queued) < 0 || device_.state() != PcmDevice::State::Running)
            break;
        const auto after = clock_.now();
        if (queued > nearlyDryFrames) {
            if (!reportedBy && now > room)
                reportedBy = after + (after - start) + milliseconds(10) + reportSlack;
            room = now;
        }
        if (queued > nearlyDryFrames && after - before <= readWithin) {
            const auto silenceEnds =
                after + framesToTime(queued - static_cast<std::int64_t>(topped));
            if (!steady || silenceEnds - *steady > steadyWithin ||
                *steady - silenceEnds > steadyWithin) {
                steady = silenceEnds;
                steadySince = after;
            } else if (reportedBy && after >= *reportedBy && after - steadySince >= steadyFor) {
                break;
            }
        }
        if (start + framesToTime(silence + topped) - clock_.now() < framesToTime(2 * period)) {
            write(ToneWave(0, period));
            topped += period;
            room -= static_cast<std::int64_t>(period);
        }
        clock_.sleepUntil(clock_.now() + milliseconds(1));
    }
    if (steady)
        beatAt_ = *steady + framesToTime(topped);
}

// Through PipeWire's PulseAudio service a restarted stream starts at the next
// cycle of the graph (21 ms at our period), which the silence outlasts. The
// service takes a cycle's worth of a stream at the start of each cycle of its
// graph and at once makes room for as much, so room appearing marks when what
// was queued started to sound, to a fraction of a millisecond. Its readings
// of the delay are off by up to a cycle, and stand still for the first 100 ms
// or so of a stream. Room is looked for from `room`; if no cycle comes (the
// stream has run dry, or the server is stalled), the beat stays as it was.
bool ToneStream::placeBeatOnNextCycle(std::int64_t room) {
    const auto giveUp = clock_.now() + nextCycleWithin;
    while (clock_.now() < giveUp) {
        const std::int64_t now = device_.room();
        if (now < 0)
            return false;
        if (now != room) {
            beatAt_ = clock_.now() +
                      framesToTime(static_cast<std::int64_t>(device_.bufferFrames()) - room);
            return true;
        }
        clock_.sleepUntil(clock_.now() + std::chrono::microseconds(250));
    }
    return false;
}

// `tone` without the part of it that a stall has made due already, counted
// from where the tone is to go on (after a run dry in the middle of a long
// tone, from what was written of it).
ToneWave ToneStream::dropDue(const ToneWave& tone) {
    const std::uint64_t drop = std::min<std::uint64_t>(dropFrames_, tone.frames() - tone.start());
    dropFrames_ -= drop;
    return drop ? tone.resumedAt(tone.start() + drop) : tone;
}

bool ToneStream::prepare() {
    const int err = device_.prepare();
    if (err < 0)
        lose("restart", err);
    return err >= 0;
}

// The stream starts by itself once the buffer is full. A device whose buffer
// holds more than the lead-in and a tone, or a recovery late in a tone,
// leaves it waiting with its tone unplayed.
void ToneStream::startIfWaiting() {
    if (device_.state() != PcmDevice::State::Prepared)
        return;
    const int err = device_.start();
    if (err < 0)
        lose("start", err);
}

void ToneStream::write(const ToneWave& tone) {
    ToneWave wave = tone;
    std::uint64_t written = wave.start();
    int failedWrites = 0;
    auto tookSome = clock_.now();
    while (written < wave.frames()) {
        const std::size_t count = std::min<std::uint64_t>(chunkFrames, wave.frames() - written);
        std::int64_t result = device_.write(wave, written, count);
        if (result == -EAGAIN) {
            // A full buffer that has not been started yet (a long tone after
            // a restart) would never make room.
            startIfWaiting();
            if (!open_)
                break;
            // A wake-up, with room or (as some devices wake) without, is no
            // failure; a device that takes nothing for so long is.
            const int ready = device_.waitForRoom(stallTime);
            if (ready > 0 && clock_.now() - tookSome < stallTime)
                continue;
            result = ready < 0 ? ready : -ETIMEDOUT;
        }
        if (result > 0) {
            tookSome = clock_.now();
            written += result;
            beatAt_ += framesToTime(result);
            failedWrites = 0;
            continue;
        }
        if (result == -EPIPE && started_) {
            // Ran dry while a long tone waited for room: go on from where
            // the beat is now.
            resumeOnBeat();
            if (!open_)
                break;
            wave = dropDue(tone.resumedAt(written));
            written = wave.start();
            continue;
        }
        // A suspend is recovered and we carry on; an error that cannot be,
        // or keeps coming back, means no device.
        if (result < 0 && device_.recover(static_cast<int>(result)) < 0) {
            lose("write", static_cast<int>(result));
            break;
        }
        if (++failedWrites > maxFailedWrites) {
            lose("write", result < 0 ? static_cast<int>(result) : -EIO);
            break;
        }
    }
}

// Waiting for the device to drain would leave a gap before the next tone;
// returning as soon as the tone is queued would return up to a buffer early.
// So we return once no more than the margin is still to be heard: the
// caller's next tone is queued long before the device needs it, and N calls
// of t ms take N x t ms.
void ToneStream::waitUntilNearlyPlayed() {
    // A stalled device must not hold us for ever; the next write notices.
    const auto stalledAt = clock_.now() + stallTime;
    ranDry_ = false;
    bool placed = false;
    while (clock_.now() < stalledAt) {
        std::int64_t room = 0, queued = 0;
        if (device_.readQueue(room, queued) < 0 || device_.state() != PcmDevice::State::Running)
            return;
        started_ = true;
        if (queued <= nearlyDryFrames) {
            ranDry_ = sawQueued_;
            // A device that has never shown anything queued (ALSA's null
            // device, a file) keeps no time of its own: the tone takes its
            // time by the clock, as with no device. A server may show
            // nothing for a moment after a restart; it keeps time itself.
            if (!showsQueue_)
                clock_.sleepUntil(heardBy_);
            return;
        }
        sawQueued_ = true;
        showsQueue_ = true;
        // Where the next tone will sound; kept from the last call before a
        // stall, so a stream that runs dry knows the beat.
        if (device_.startsAtNextCycle() && !placed)
            placed = placeBeatOnNextCycle(room);
        if (!placed)
            beatAt_ = clock_.now() + framesToTime(queued);
        const auto returnAt = beatAt_ - framesToTime(marginFrames);
        if (clock_.now() >= returnAt)
            return;
        clock_.sleepUntil(returnAt);
    }
}

// PipeWire's PulseAudio service plays only whole cycles of a stream that has
// run dry and keeps the rest until more comes: the end of the last tone of a
// play would be cut with a click and heard at the start of the next play. So
// when the play is over, silence is queued after its last tone, which the
// margin still holds. Not before: a call that returned late, after a stall,
// has little queued, and silence put in before the next call would sound in
// the middle of the play.
void ToneStream::endOfPlay() {
    // Every handler's return says so; only the first after a play counts.
    const bool wasPlaying = std::exchange(playing_, false);
    if (!wasPlaying || !open_ || !sawQueued_)
        return;
    // Only behind a tone still queued: into a queue run dry it would only put
    // the next tone late.
    std::int64_t queued = 0;
    if (clock_.now() < beatAt_ && stateNow(queued) == PcmDevice::State::Running)
        write(ToneWave(0, trailFrames));
}

// Closes the stream; a later call opens it again (see play).
void ToneStream::lose(const char* step, int err) {
    if (!saidSo_)
        std::fprintf(stderr, "zarvane: no sound device (%s: %s); playing silently\n", step,
                     device_.errorText(err));
    saidSo_ = true;
    if (open_)
        device_.close();
    open_ = false;
    started_ = false;
}
