#pragma once
#include <chrono>
#include <thread>

// The time the tone stream keeps its beat by. Tests put in one that only
// moves when told, so timing decisions can be checked without waiting.
class SoundClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~SoundClock() = default;
    virtual time_point now() = 0;
    virtual void sleepUntil(time_point at) = 0;
};

class SteadySoundClock : public SoundClock {
public:
    time_point now() override { return std::chrono::steady_clock::now(); }
    void sleepUntil(time_point at) override { std::this_thread::sleep_until(at); }
};
