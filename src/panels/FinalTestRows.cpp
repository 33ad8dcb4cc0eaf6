/*
 * Turns the final-test table into display rows and derives the verdict from those same rows, so
 * the two agree. FinalTestRows drops entries without a positive frequency and looks up a limit for
 * the rest. JudgeFinalTests runs it for both columns and works from the margins alone.
 */
#include "panels/FinalTestRows.h"

#include "corrections/LimitLookup.h"
#include "record/DataStore.h"
#include "record/NumberFormat.h"

std::vector<FinalTestRow> FinalTestRows(const DataStore& store, int column) {
    std::vector<FinalTestRow> rows;
    const FinalTestTable& t = store.finalTests;
    for (int i = 0; i < kFinalTestRows; ++i) {
        float f = t.finalTestFreq[i][column];
        if (!(f > 0.0f)) // NaN is not above 0 either
            continue;
        double level = t.finalTestLevel[i][column];
        FinalTestRow row;
        row.index = i;
        row.cells[0] = std::to_string(i);
        row.cells[1] = FormatFixed(f, 3);
        row.cells[2] = FormatFixed(level, 3);
        double limit = LookupLimit(store.limits, f, column == 0 ? kQpLine : kAvLine);
        // A limit of 0 or below, or NaN, counts as no limit: the margin stays unset and
        // JudgeFinalTests passes over the row.
        if (limit > 0) {
            row.cells[3] = FormatFixed(limit, 3);
            row.cells[4] = FormatFixed(level - limit, 3);
            row.margin = level - limit;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Verdict JudgeFinalTests(const DataStore& store) {
    Verdict verdict;
    bool anyLimit = false, anyOver = false;
    for (int column = 0; column < 2; ++column) {
        for (FinalTestRow& row : FinalTestRows(store, column)) {
            if (!row.margin)
                continue;
            anyLimit = true;
            anyOver = anyOver || row.Over();
            std::optional<FinalTestRow>& worst = verdict.worst[column];
            // Strictly greater, so margins of 1.5, 2.0 and 2.0 keep the first 2.0 as the worst.
            if (!worst || *row.margin > *worst->margin)
                worst = std::move(row);
        }
    }
    verdict.kind = anyOver ? Verdict::Fail : anyLimit ? Verdict::Pass : Verdict::None;
    return verdict;
}
