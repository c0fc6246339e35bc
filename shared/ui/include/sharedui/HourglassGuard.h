#pragma once

// The hourglass over the whole application while an object of this class lives: it goes
// away however the work ends, an exception or an early return included.

namespace SharedUi {

class HourglassGuard {
public:
    explicit HourglassGuard(bool show = true);
    ~HourglassGuard();
    HourglassGuard(const HourglassGuard&) = delete;
    HourglassGuard& operator=(const HourglassGuard&) = delete;

private:
    bool shown_;
};

} // namespace SharedUi
