// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

// Best of several runs, in milliseconds.
inline double best(int repeats, const std::function<void()> &work)
{
    // Larger than a real run could take, so the first run replaces it; with repeats at 0 it is
    // returned unchanged.
    double result = 1e99;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        result = std::min(result, t.nsecsElapsed() / 1e6);
    }
    return result;
}

// A ratio above 1 means slower than the baseline: 30 ms against 20 ms prints 1.50.
inline void report(const char *what, double time, double baseline)
{
    std::printf("%-48s %9.2f ms  baseline %9.2f ms  ratio %.2f\n", what, time, baseline, time / baseline);
}
