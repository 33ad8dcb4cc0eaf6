#include "cli/CsvExport.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "corrections/FinalTestRows.h"
#include "record/DataStore.h"

namespace {

// The shortest text that reads back as the same float.
void AppendShortest(std::string& out, float value) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

// The order the rows go by: total, whatever the traces hold (a NaN among them too, above
// +inf or, with its sign bit, below -inf), with -0 and +0 one frequency.
std::uint32_t OrderKey(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    if (u == 0x80000000u)
        u = 0;
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

} // namespace

std::string FormatCsv(const DataStore& store) {
    std::string out = "frequency (MHz),main level,average level\n";
    const auto main = store.scanTrace.Points();
    const auto average = store.avTrace.Points();
    out.reserve(out.size() + (main.size() + average.size()) * 24);
    std::size_t i = 0, j = 0;
    while (i < main.size() || j < average.size()) {
        // Both traces are in ascending frequency: merge them. Each row takes the point
        // of at least one of them, so the merge ends after as many rows as points.
        const bool takeMain =
            i < main.size() &&
            (j >= average.size() || OrderKey(main[i].freq) <= OrderKey(average[j].freq));
        const bool takeAverage =
            j < average.size() &&
            (i >= main.size() || OrderKey(average[j].freq) <= OrderKey(main[i].freq));
        AppendShortest(out, takeMain ? main[i].freq : average[j].freq);
        out += ',';
        if (takeMain)
            AppendShortest(out, main[i++].level);
        out += ',';
        if (takeAverage)
            AppendShortest(out, average[j++].level);
        out += '\n';
    }
    out += "\nlist,index,frequency (MHz),level,limit,margin\n";
    for (int column = 0; column < 2; ++column) {
        for (const FinalTestRow& row : FinalTestRows(store, column)) {
            out += column == 0 ? "QP" : "AV";
            for (const std::string& cell : row.cells) {
                out += ',';
                out += cell;
            }
            out += '\n';
        }
    }
    out += "verdict,";
    out += VerdictWord(JudgeFinalTests(store).kind);
    out += '\n';
    return out;
}
