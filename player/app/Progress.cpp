// Progress bar.
#include "player/app/Progress.h"

#include <cstdio>

namespace {
// Draws a bar on one line of standard error, using a carriage return to overwrite the previous
// drawing. Update limits how often it draws; Finish wipes a drawn line and disables the bar, so
// the destructor's repeat call prints nothing.
constexpr auto SHOW_AFTER = std::chrono::milliseconds(1000);
constexpr auto REDRAW_EVERY = std::chrono::milliseconds(100);
constexpr int BAR_WIDTH = 40;
} // namespace

ProgressBar::ProgressBar(bool enabled, long long total, const char* unit)
    : Enabled(enabled && total > 0), Total(total), Unit(unit)
{
    Begin = LastDraw = Clock::now();
}

void ProgressBar::Update(long long done)
{
    if (!Enabled)
        return;
    Clock::time_point now = Clock::now();
    // Until the bar has been shown, only the initial delay counts.
    if (now - Begin < SHOW_AFTER || (Shown && now - LastDraw < REDRAW_EVERY))
        return;
    Shown = true;
    LastDraw = now;
    // Multiplied before dividing to keep the fraction: 30 of 120 gives 1200 / 120 = 10 filled
    // cells.
    int filled = static_cast<int>(done * BAR_WIDTH / Total);
    char bar[BAR_WIDTH + 1];
    for (int i = 0; i < BAR_WIDTH; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[BAR_WIDTH] = '\0';
    double seconds = std::chrono::duration<double>(now - Begin).count();
    std::fprintf(stderr, "\r[%s] %s %lld of %lld, %.1f s", bar, Unit, done, Total, seconds);
    std::fflush(stderr);
}

void ProgressBar::Finish()
{
    if (Shown)
        std::fprintf(stderr, "\r\033[K"); // wipe the line, so the summary starts clean
    Shown = false;
    Enabled = false;
}
