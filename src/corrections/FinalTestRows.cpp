#include "corrections/FinalTestRows.h"

#include <cmath>

#include "corrections/LimitLookup.h"
#include "record/DataStore.h"
#include "record/NumberFormat.h"

bool ListedAboveZero(double margin) {
    if (!std::isfinite(margin) || margin <= 0)
        return false;
    // Positive, and not rounded down to 0.000 by the listing.
    const std::string listed = FormatFixed(margin, 3);
    return listed.find_first_of("123456789") != std::string::npos;
}

bool FinalTestRow::Over() const {
    return margin && ListedAboveZero(*margin);
}

std::string FinalTestRow::SignedMargin() const {
    const std::string& listed = cells[4];
    if (listed.empty() || listed[0] == '-')
        return listed;
    return "+" + listed;
}

std::string_view RowNotJudgedText(RowNotJudged reason) {
    switch (reason) {
    case RowNotJudged::NoLimit:
        return "no limit in force";
    case RowNotJudged::NoFrequency:
        return "no number as its frequency";
    case RowNotJudged::NoLevel:
        return "no number as its level";
    case RowNotJudged::NoLimitValue:
        return "no number as its limit";
    case RowNotJudged::NegativeFrequency:
        return "frequency below 0";
    case RowNotJudged::BelowLimit:
        return "below the limit's first frequency";
    case RowNotJudged::AboveLimit:
        return "above the limit's last frequency";
    case RowNotJudged::BetweenBands:
        return "between the limit's bands";
    case RowNotJudged::None:
        break;
    }
    return {};
}

int LimitLineOf(int column) {
    return column == 0 ? kQpLine : kAvLine;
}

namespace {

// Why a row with no limit at its frequency has none.
RowNotJudged WhereNoLimit(const LimitTable& limits, float f, int line) {
    const LimitLineSpan span = LineSpan(limits, line);
    if (!span.any || f < span.first)
        return RowNotJudged::BelowLimit;
    if (f > span.last)
        return RowNotJudged::AboveLimit;
    return RowNotJudged::BetweenBands;
}

} // namespace

std::vector<FinalTestRow> FinalTestRows(const DataStore& store, int column) {
    std::vector<FinalTestRow> rows;
    const std::vector<FinalTestPoint>& list = store.finalTests.rows[column];
    const int line = LimitLineOf(column);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const FinalTestPoint& point = list[i];
        if (IsPaddingRow(point))
            continue;
        FinalTestRow row;
        row.column = column;
        row.index = static_cast<int>(i);
        row.freq = point.freq;
        row.level = point.level;
        row.cells[0] = std::to_string(i);
        row.cells[1] = FormatFixed(point.freq, 3);
        row.cells[2] = FormatFixed(point.level, 3);
        const float f = point.freq;
        if (store.limits.limitFreq[0] == 0.0f) {
            row.notJudged = RowNotJudged::NoLimit;
        } else if (!std::isfinite(f)) {
            row.notJudged = RowNotJudged::NoFrequency;
        } else if (f < 0.0f) {
            row.notJudged = RowNotJudged::NegativeFrequency;
        } else {
            const double limit = LookupLimit(store.limits, f, line);
            // 0 or below: no limit here. Not a number: a limit the table does not give.
            if (limit <= 0) {
                row.notJudged = WhereNoLimit(store.limits, f, line);
            } else if (!std::isfinite(limit)) {
                row.notJudged = RowNotJudged::NoLimitValue;
            } else {
                row.cells[3] = FormatFixed(limit, 3);
                row.limit = limit;
                if (!std::isfinite(row.level)) {
                    row.notJudged = RowNotJudged::NoLevel;
                } else {
                    row.cells[4] = FormatFixed(row.level - limit, 3);
                    row.margin = row.level - limit;
                }
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
