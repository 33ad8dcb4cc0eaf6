#include "record/Transducer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "record/DataStore.h"
#include "record/NumberFormat.h"
#include "record/Trace.h"

namespace {

// The points of a table that are in force, with the logarithms of their frequencies
// taken once: a trace asks for the factor at up to millions of frequencies.
class FactorCurve final {
  public:
    explicit FactorCurve(const TransducerTable& table) {
        for (std::size_t i = 0; i < kTablePoints; ++i) {
            const double f = table.freq[i];
            const double factor = table.factor[i];
            if (!(f > 0.0) || !std::isfinite(f) || !std::isfinite(factor) ||
                (count_ > 0 && f < freq_[count_ - 1]))
                break;
            freq_[count_] = f;
            factor_[count_] = factor;
            logFreq_[count_] = std::log(f);
            ++count_;
        }
    }

    bool Covers(double f) const { return count_ > 0 && f >= freq_[0] && f <= freq_[count_ - 1]; }

    // The last point at or below `f`, searched forward from `from` (a point at or below it
    // too): where several points share a frequency, the last of them.
    std::size_t PointAtOrBelow(double f, std::size_t from) const {
        while (from + 1 < count_ && freq_[from + 1] <= f)
            ++from;
        return from;
    }

    // The factor at a covered `f` whose PointAtOrBelow is `at`.
    double FactorAt(std::size_t at, double f) const {
        if (f == freq_[at] || at + 1 >= count_)
            return factor_[at];
        // The next point's frequency is above f, and so above this point's: the span of
        // the slope is never 0.
        const double t = (std::log(f) - logFreq_[at]) / (logFreq_[at + 1] - logFreq_[at]);
        return factor_[at] + t * (factor_[at + 1] - factor_[at]);
    }

  private:
    std::size_t count_ = 0;
    std::array<double, kTablePoints> freq_{};
    std::array<double, kTablePoints> factor_{};
    std::array<double, kTablePoints> logFreq_{};
};

} // namespace

std::optional<double> TransducerFactorAt(const TransducerTable& table, double freqMHz) {
    const FactorCurve curve(table);
    if (!curve.Covers(freqMHz))
        return std::nullopt;
    return curve.FactorAt(curve.PointAtOrBelow(freqMHz, 0), freqMHz);
}

TransducerApplied ApplyTransducer(const TransducerTable& table, SpectrumTrace& trace) {
    const FactorCurve curve(table);
    TransducerApplied applied;
    std::size_t at = 0;
    bool inUncoveredRun = false;
    trace.ChangeLevels([&](const SpectrumTrace::Point& p) {
        const double f = p.freq;
        if (!curve.Covers(f)) {
            if (inUncoveredRun)
                applied.uncovered.back().last = p.freq;
            else
                applied.uncovered.push_back({p.freq, p.freq});
            inUncoveredRun = true;
            return p.level;
        }
        inUncoveredRun = false;
        ++applied.corrected;
        // The points come in ascending frequency, so the table is only ever walked on.
        at = curve.PointAtOrBelow(f, at);
        return static_cast<float>(static_cast<double>(p.level) + curve.FactorAt(at, f));
    });
    return applied;
}

std::string FactorText(double factorDb) {
    std::string text = FormatFixed(factorDb, 1);
    // "-0.0" would tell of a loss that is none.
    if (text == "-0.0")
        text = "0.0";
    if (text.front() != '-')
        text.insert(text.begin(), '+');
    return text + " dB";
}
