// A progress bar on standard error for long runs: it appears once a run has taken about a
// second, redraws at most ten times a second, and is wiped at the end. The caller enables it
// only when standard error is a terminal.
#pragma once

#include <chrono>

class ProgressBar {
public:
    ProgressBar(bool enabled, int total);
    ~ProgressBar() { Finish(); }

    // `done` frames of the total are played. Costs a clock read when enabled, nothing otherwise.
    void Update(int done);
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    bool Enabled;
    bool Shown = false;
    int Total;
    Clock::time_point Begin;
    Clock::time_point LastDraw;
};
