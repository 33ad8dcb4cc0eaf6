#include "corrections/LimitLookup.h"

#include <cmath>

double SlopeLevel(double f0, double level0, double f1, double level1, double f) {
    // The standards write their slopes as straight lines over log f. Frequencies that are
    // no logarithm's (a table of its own with 0 or less in it) keep the straight line in f.
    const double t =
        f0 > 0 && f > 0 && f1 > f0 ? std::log(f / f0) / std::log(f1 / f0) : (f - f0) / (f1 - f0);
    return level0 + t * (level1 - level0);
}

double LookupLimit(const LimitTable& table, float f, int line) {
    const float* F = table.limitFreq; // F[100] is always 0
    const float* L = table.limitLevel;
    if (F[0] == 0.0f)
        return 0.0;

    int c = 0;
    if (line == kAvLine) {
        for (int i = 0; i < kTablePoints; ++i) {
            if (F[i + 1] < F[i] && F[i + 1] > 0.0f) {
                c = i + 1;
                break;
            }
        }
    }
    if (c >= kTablePoints)
        return 0.0;

    for (int i = c; i < kTablePoints; ++i) {
        if (f < F[i + 1] && F[i + 1] > 0.0f) {
            if (i == c)
                return F[c] <= f ? L[c] : 0.0;
            if (F[i] > F[i - 1])
                return L[i];
            if (F[i] == F[i - 1])
                return SlopeLevel(F[i - 1], L[i - 1], F[i + 1], L[i], f);
            // The first point of the average line, met by a search that began before it.
            continue;
        }
        if (F[i + 1] < F[i] && f == F[i])
            return L[i];
    }
    return 0.0;
}
