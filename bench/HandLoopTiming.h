// Timing measured calls beside a hand-written loop that does the same arithmetic on contiguous
// arrays with no host calls (the limit), in the same run, so that both see the same machine.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>

// The thread's CPU time in seconds: the machine may be shared, and time spent preempted is
// nobody's cost.
inline double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One iteration is one frame of `measured(frame)` and one of `hand(frame)`, after three frames
// of each to warm up (caches, the host's scratch storage); the iteration time reported is the
// measured frame's. `handOutput` is what the hand loop writes, kept from the optimiser. Reports
// the cost per call of both (`callsPerFrame` calls a frame) and their ratio.
template <class Measured, class Hand>
void TimeBesideHandLoop(benchmark::State& state, int callsPerFrame, Measured measured, Hand hand,
                        const void* handOutput)
{
    int frame = 0;
    for (; frame < 3; ++frame) {
        measured(frame);
        hand(frame);
    }
    double measuredSeconds = 0.0, handSeconds = 0.0;
    for (auto _ : state) {
        double t0 = ThreadSeconds();
        measured(frame);
        double t1 = ThreadSeconds();
        hand(frame);
        double t2 = ThreadSeconds();
        benchmark::DoNotOptimize(handOutput);
        benchmark::ClobberMemory();
        measuredSeconds += t1 - t0;
        handSeconds += t2 - t1;
        state.SetIterationTime(t1 - t0);
        ++frame;
    }
    double calls = static_cast<double>(callsPerFrame) * static_cast<double>(state.iterations());
    state.counters["ns_per_call"] = measuredSeconds * 1e9 / calls;
    state.counters["hand_ns_per_call"] = handSeconds * 1e9 / calls;
    state.counters["ratio"] = measuredSeconds / handSeconds;
}
