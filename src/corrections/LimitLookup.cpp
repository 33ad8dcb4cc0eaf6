#include "corrections/LimitLookup.h"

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
            if (F[i] == F[i - 1]) {
                double f0 = F[i - 1], f1 = F[i + 1];
                return L[i - 1] + (f - f0) / (f1 - f0) * (double(L[i]) - double(L[i - 1]));
            }
            // The first point of the average line, met by a search that began before it.
            continue;
        }
        if (F[i + 1] < F[i] && f == F[i])
            return L[i];
    }
    return 0.0;
}
