#pragma once
// A clock that moves only when slept on, and a sound server's queue on it,
// for testing the tone stream's timing without real time or a server. The
// device records when each frame it is given is heard.
#include "PcmDevice.h"
#include "SoundClock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

using FakeTime = SoundClock::time_point;
using Nanoseconds = std::chrono::nanoseconds;

inline Nanoseconds FramesToNs(std::int64_t frames) {
    return Nanoseconds(frames * 1'000'000 / std::int64_t{framesPerMs});
}
// To the nearest frame: times kept in whole nanoseconds lose a little.
inline std::int64_t NsToFrames(Nanoseconds time) {
    return (time.count() * std::int64_t{framesPerMs} + 500'000) / 1'000'000;
}
inline Nanoseconds Ms(double ms) {
    return Nanoseconds(static_cast<std::int64_t>(ms * 1e6));
}

// The whole process stops at `at` for `length`: whoever sleeps across `at`
// wakes no earlier than its end. The server goes on playing.
struct ProcessStop {
    double atMs, forMs;
};

class FakeClock : public SoundClock {
public:
    // On a cycle of the fake server's graph.
    static constexpr FakeTime origin{std::chrono::seconds(1000)};

    explicit FakeClock(std::vector<ProcessStop> stops = {}) : stops_(std::move(stops)) {}

    time_point now() override { return now_; }

    void sleepUntil(time_point at) override {
        if (++sleeps_ > 10'000'000)
            throw std::runtime_error("the tone stream sleeps without end");
        at = std::max(at, now_);
        for (ProcessStop& stop : stops_) {
            const FakeTime from = origin + Ms(stop.atMs);
            if (stop.forMs > 0 && from < at) {
                at = std::max(at, from + Ms(stop.forMs));
                stop.forMs = 0;
            }
        }
        now_ = at;
    }

    double msSinceOrigin() const {
        return std::chrono::duration<double, std::milli>(now_ - origin).count();
    }

private:
    std::vector<ProcessStop> stops_;
    time_point now_ = origin;
    long sleeps_ = 0;
};

// A sound server's queue, consuming 48 frames a ms of fake time.
class FakeDevice : public PcmDevice {
public:
    struct Knobs {
        // False: like ALSA's null device, nothing ever shows as queued.
        bool reportsQueue = true;
        // False: a queue run dry stays "running", as through PipeWire's
        // PulseAudio service.
        bool reportsRunDry = true;
        // The server takes a stream in cycles of a period, starting it
        // (again) only at its next cycle, and makes room a cycle at a time.
        bool cycles = false;
        // Where the cycles fall against the clock's origin.
        double cyclePhaseMs = 0;
        // The sink has mixed this far ahead and cannot take it back: a
        // stream (re)started is heard only after it. The server's report of
        // the delay leaves it out, as if the stream had started at once,
        // until `staleReportMs` after the stream began to sound.
        double mixAheadMs = 0;
        double staleReportMs = 0;
        // The first `failWrites` writes from `failFromMs` on fail with
        // `writeError`.
        double failFromMs = 0;
        int failWrites = 0;
        int writeError = 0;
        // As through PipeWire's PulseAudio service: a stream not yet
        // started has no delay to read, only room.
        bool delayOnceStarted = false;
        // For this long after each start the queue shows as empty, as a
        // server's readings may just after a restart.
        double blindAfterStartMs = 0;
        // Each wait for room wakes this many times (a ms apart) without room
        // first.
        int wakeupsWithoutRoom = 0;
    };

    // A run of frames of one tone and when its first one was heard.
    struct Piece {
        unsigned frequency;
        std::uint64_t toneFrame, count;
        FakeTime heardAt;
    };

    FakeDevice(FakeClock& clock, Knobs knobs)
        : clock_(clock), knobs_(knobs), wakeupsLeft_(knobs.wakeupsWithoutRoom) {}

    const std::vector<Piece>& heard() const { return heard_; }

    int open(const char*&) override {
        state_ = State::Prepared;
        return 0;
    }
    void close() override {
        cutAt(clock_.now());
        state_ = State::Other;
    }
    void drainAndClose() override {
        pending_.clear();
        state_ = State::Other;
    }
    std::uint64_t bufferFrames() const override { return buffer; }
    std::uint64_t periodFrames() const override { return period; }
    bool startsAtNextCycle() const override { return knobs_.cycles; }
    State state() override { return state_; }

    int readQueue(std::int64_t& room, std::int64_t& queued) override {
        if (knobs_.delayOnceStarted && state_ == State::Prepared)
            return -EINVAL;
        return readRoomAndQueue(room, queued);
    }

    std::int64_t room() override {
        std::int64_t room = 0, queued = 0;
        const int err = readRoomAndQueue(room, queued);
        return err < 0 ? err : room;
    }

    int readRoomAndQueue(std::int64_t& room, std::int64_t& queued) {
        sync();
        room = buffer;
        queued = 0;
        if (!knobs_.reportsQueue)
            return 0;
        if (state_ == State::Prepared) {
            room -= pendingFrames();
            queued = pendingFrames();
        } else if (state_ == State::Running &&
                   clock_.now() >= startedAt_ + Ms(knobs_.blindAfterStartMs)) {
            room -= held();
            const Nanoseconds unsaid = clock_.now() < soundsFrom_ + Ms(knobs_.staleReportMs)
                                           ? Ms(knobs_.mixAheadMs)
                                           : Nanoseconds{};
            queued = std::max<std::int64_t>(0, NsToFrames(queueEnd_ - unsaid - clock_.now()));
        }
        return state_ == State::RanDry ? -EPIPE : 0;
    }

    std::int64_t write(const ToneWave& wave, std::uint64_t first, std::size_t count) override {
        sync();
        const FakeTime now = clock_.now();
        if (knobs_.failWrites > 0 && now >= clock_.origin + Ms(knobs_.failFromMs)) {
            --knobs_.failWrites;
            return knobs_.writeError;
        }
        if (state_ == State::RanDry)
            return -EPIPE;
        if (state_ != State::Prepared && state_ != State::Running)
            return -EBADFD;
        std::int64_t room = 0, queued = 0;
        readRoomAndQueue(room, queued);
        const auto taken = std::min<std::int64_t>(std::int64_t(count), room);
        if (taken <= 0)
            return -EAGAIN;
        Piece piece{wave.frequency(), first, std::uint64_t(taken), {}};
        if (state_ == State::Prepared) {
            pending_.push_back(piece);
            // The start threshold: a full buffer.
            if (pendingFrames() >= std::int64_t{buffer})
                start();
        } else {
            // Into a queue run dry unreported, the server takes it up at once.
            if (queueEnd_ < now)
                queueEnd_ = startOf(now);
            schedule(piece);
        }
        return taken;
    }

    int waitForRoom(std::chrono::milliseconds limit) override {
        const FakeTime giveUp = clock_.now() + limit;
        while (clock_.now() < giveUp) {
            clock_.sleepUntil(clock_.now() + Ms(1));
            std::int64_t room = 0, queued = 0;
            if (readRoomAndQueue(room, queued) < 0)
                return -EPIPE;
            if (wakeupsLeft_ > 0) {
                --wakeupsLeft_;
                return 1;
            }
            if (room >= std::int64_t{period}) {
                wakeupsLeft_ = knobs_.wakeupsWithoutRoom;
                return 1;
            }
        }
        return 0;
    }

    int start() override {
        if (state_ != State::Prepared)
            return -EBADFD;
        state_ = State::Running;
        startedAt_ = clock_.now();
        queueEnd_ = startOf(clock_.now()) + Ms(knobs_.mixAheadMs);
        soundsFrom_ = queueEnd_;
        for (const Piece& piece : pending_)
            schedule(piece);
        pending_.clear();
        return 0;
    }

    int prepare() override {
        cutAt(clock_.now());
        state_ = State::Prepared;
        return 0;
    }

    void drop() override {
        cutAt(clock_.now());
        state_ = State::Other;
    }

    // A suspend ends with the queue as it was.
    int recover(int err) override {
        if (err == -ESTRPIPE)
            return 0;
        if (err == -EPIPE)
            return prepare();
        return err;
    }

    const char* errorText(int err) const override { return std::strerror(-err); }

    static constexpr std::uint64_t buffer = 1300 * framesPerMs;
    static constexpr std::uint64_t period = 1024;

private:
    std::int64_t pendingFrames() const {
        std::int64_t frames = 0;
        for (const Piece& piece : pending_)
            frames += piece.count;
        return frames;
    }

    FakeTime cycleAfter(FakeTime at, bool orAt) const {
        const FakeTime phase = clock_.origin + Ms(knobs_.cyclePhaseMs);
        const std::int64_t since = (at - phase).count();
        const std::int64_t cycle = period * 1'000'000;
        std::int64_t k = since * std::int64_t{framesPerMs} / cycle;
        for (;; ++k) {
            const FakeTime boundary = phase + Nanoseconds(k * cycle / std::int64_t{framesPerMs});
            if (boundary > at || (orAt && boundary == at))
                return boundary;
        }
    }

    // Where a stream started or taken up now begins to sound.
    FakeTime startOf(FakeTime now) const { return knobs_.cycles ? cycleAfter(now, true) : now; }

    // What the server still holds of the stream: with cycles, what it has
    // not yet taken for the cycle under way.
    std::int64_t held() const {
        const FakeTime now = clock_.now();
        const FakeTime taken = knobs_.cycles ? cycleAfter(now, false) : now;
        return std::max<std::int64_t>(0,
                                      NsToFrames(queueEnd_ - std::max({taken, now, soundsFrom_})));
    }

    void schedule(Piece piece) {
        piece.heardAt = queueEnd_;
        queueEnd_ += FramesToNs(std::int64_t(piece.count));
        heard_.push_back(piece);
    }

    void sync() {
        if (state_ == State::Running && knobs_.reportsQueue && knobs_.reportsRunDry &&
            clock_.now() >= queueEnd_)
            state_ = State::RanDry;
    }

    // What is queued and not yet heard at `at` is never heard.
    void cutAt(FakeTime at) {
        pending_.clear();
        std::erase_if(heard_, [&](const Piece& piece) { return piece.heardAt >= at; });
        for (Piece& piece : heard_)
            piece.count = std::min<std::uint64_t>(
                piece.count,
                std::uint64_t(std::max<std::int64_t>(0, NsToFrames(at - piece.heardAt))));
        queueEnd_ = std::min(queueEnd_, at);
    }

    FakeClock& clock_;
    Knobs knobs_;
    int wakeupsLeft_;
    State state_ = State::Other;
    std::vector<Piece> pending_;
    std::vector<Piece> heard_;
    // When the last frame queued will have been heard, and when the stream
    // last started began to sound.
    FakeTime queueEnd_{};
    FakeTime startedAt_{};
    FakeTime soundsFrom_{};
};
