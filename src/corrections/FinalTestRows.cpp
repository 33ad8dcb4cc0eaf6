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

bool FinalTestRow::Unjudged() const {
    return margin && !std::isfinite(*margin);
}

std::string FinalTestRow::SignedMargin() const {
    const std::string& listed = cells[4];
    if (listed.empty() || listed[0] == '-')
        return listed;
    return "+" + listed;
}

std::vector<FinalTestRow> FinalTestRows(const DataStore& store, int column) {
    std::vector<FinalTestRow> rows;
    const FinalTestTable& t = store.finalTests;
    for (int i = 0; i < kFinalTestRows; ++i) {
        float f = t.finalTestFreq[i][column];
        if (!(f > 0.0f)) // NaN is not above 0 either
            continue;
        double level = t.finalTestLevel[i][column];
        FinalTestRow row;
        row.column = column;
        row.index = i;
        row.cells[0] = std::to_string(i);
        row.cells[1] = FormatFixed(f, 3);
        row.cells[2] = FormatFixed(level, 3);
        row.level = level;
        double limit = LookupLimit(store.limits, f, column == 0 ? kQpLine : kAvLine);
        // 0 or below: no limit here. NaN: a limit whose value the table does not give.
        if (!(limit <= 0)) {
            row.cells[3] = FormatFixed(limit, 3);
            row.cells[4] = FormatFixed(level - limit, 3);
            row.limit = limit;
            row.margin = level - limit;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

const FinalTestRow* Verdict::Worst() const {
    const FinalTestRow* qp = worst[0] ? &*worst[0] : nullptr;
    const FinalTestRow* av = worst[1] ? &*worst[1] : nullptr;
    if (!qp || !av)
        return qp ? qp : av;
    return *av->margin > *qp->margin ? av : qp;
}

Verdict JudgeFinalTests(const DataStore& store) {
    Verdict verdict;
    bool anyLimit = false, anyOver = false;
    for (int column = 0; column < 2; ++column) {
        for (FinalTestRow& row : FinalTestRows(store, column)) {
            if (!row.margin)
                continue;
            if (row.Unjudged()) {
                if (!verdict.unjudged)
                    verdict.unjudged = row;
                continue;
            }
            anyLimit = true;
            anyOver = anyOver || row.Over();
            std::optional<FinalTestRow>& worst = verdict.worst[column];
            if (!worst || *row.margin > *worst->margin)
                worst = std::move(row);
        }
    }
    verdict.kind = anyOver            ? Verdict::Fail
                   : verdict.unjudged ? Verdict::Unknown
                   : anyLimit         ? Verdict::Pass
                                      : Verdict::None;
    return verdict;
}

const char* VerdictWord(Verdict::Kind kind) {
    switch (kind) {
    case Verdict::Pass:
        return "PASS";
    case Verdict::Fail:
        return "FAIL";
    case Verdict::Unknown:
        return "UNKNOWN";
    case Verdict::None:
        break;
    }
    return "none";
}
