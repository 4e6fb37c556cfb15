// A progress bar on standard error for long runs: it appears once a run has taken about a
// second, redraws at most ten times a second, and is wiped at the end. The caller enables it
// only when standard error is a terminal.
#pragma once

#include <chrono>

class ProgressBar {
public:
    // `unit` names what is counted ("frame", "triangle").
    ProgressBar(bool enabled, long long total, const char* unit = "frame");
    ~ProgressBar() { Finish(); }

    // `done` of the total are done. Costs a clock read when enabled, nothing otherwise.
    void Update(long long done);
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    bool Enabled;
    bool Shown = false;
    long long Total;
    const char* Unit;
    Clock::time_point Begin;
    Clock::time_point LastDraw;
};
