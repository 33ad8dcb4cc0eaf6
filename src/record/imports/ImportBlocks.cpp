#include "record/imports/ImportBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "record/imports/ImportReaders.h"
#include "record/imports/ImportText.h"
#include "record/Parallel.h"

ImportItem& ImportBlock::AddRun(const ImportLine& row, std::string_view text) {
    ImportItem run;
    run.kind = ImportLine::Row;
    run.first = rows.size();
    rows.push_back(RowOf(row));
    if (keepTexts) {
        run.hasText = true;
        run.text = texts.size();
        run.textSize = text.size();
        texts.append(text);
    }
    items.push_back(run);
    return items.back();
}

void ImportBlock::AddLine(ImportLine::Kind kind, std::string_view text) {
    ImportItem line;
    line.kind = kind;
    if (kind == ImportLine::Other || keepTexts) {
        line.hasText = true;
        line.text = texts.size();
        line.textSize = text.size();
        texts.append(text);
    }
    items.push_back(line);
}

TraceFill::TraceFill(SpectrumTrace& trace, std::size_t room)
    : trace_(trace), room_(trace.BeginAppend(room)) {}

TraceFill::~TraceFill() {
    if (!committed_)
        trace_.EndAppend(0, true); // a read that failed on its way leaves no point
}

TraceFill::Piece& TraceFill::Take(std::size_t count) {
    // The room holds as many points as the bytes can bring, whatever they are: a point
    // beyond it would be a fault of the reader, never of the file.
    if (count > room_.size() - used_)
        throw std::length_error("more points than the bytes of the file can bring");
    Piece& piece = pieces_.emplace_back();
    piece.at = room_.data() + used_;
    piece.count = count;
    used_ += count;
    return piece;
}

void TraceFill::Expect(std::size_t points) {
    const std::size_t to = used_ + std::min(points, room_.size() - used_);
    ahead_.Ask(room_.data() + used_, room_.data() + to);
}

void TraceFill::ExpectAtTheRate(std::size_t coming, std::uint64_t bytesRead, std::uint64_t bytes) {
    if (bytesRead == 0 || bytesRead > bytes)
        return;
    // All but a thirty-second of the points at that rate, so that rows that vary a
    // little in length ask for no page the points do not fill.
    const double all = static_cast<double>(used_ - from_ + coming) * static_cast<double>(bytes) /
                       static_cast<double>(bytesRead) * 31 / 32;
    const std::size_t taken = used_ - from_;
    if (all > static_cast<double>(taken))
        Expect(static_cast<std::size_t>(std::min(all - static_cast<double>(taken), 1e18)));
}

void TraceFill::Discard() {
    from_ = used_;
    firstPiece_ = pieces_.size();
}

void TraceFill::Commit(unsigned threads) {
    SpectrumTrace::Point* const p = room_.data();
    std::size_t count = used_ - from_;
    if (from_ > 0 && count > 0)
        std::memmove(p, p + from_, count * sizeof *p);
    std::vector<Piece*> pieces;
    pieces.reserve(pieces_.size() - firstPiece_);
    for (std::size_t k = firstPiece_; k < pieces_.size(); ++k) {
        pieces_[k].at -= from_;
        pieces.push_back(&pieces_[k]);
    }
    bool ascending = !holes_.load(std::memory_order_relaxed), ordered = ascending;
    const Piece* before = nullptr;
    for (const Piece* piece : pieces) {
        if (piece->count == 0)
            continue;
        ascending = ascending && piece->ascending && (!before || before->last < piece->first);
        ordered = ordered && piece->ordered && (!before || before->last <= piece->first);
        before = piece;
    }
    std::size_t replaced = 0;
    if (!ascending && ordered) {
        // In order, but with frequencies given more than once (a file's frequencies may
        // be one in single precision): put together on the threads.
        std::vector<PointRun> runs;
        runs.reserve(pieces.size());
        for (const Piece* piece : pieces)
            runs.push_back({piece->at, piece->count});
        const std::size_t kept = KeepEachFrequencyOnce(p, runs, threads);
        replaced = count - kept;
        count = kept;
        ascending = true;
    }
    trace_.EndAppend(count, ascending, replaced);
    committed_ = true;
}

namespace {

// Whether a value is kept as a point; a point that is not is put down as a hole, which
// the commit leaves out (no frequency that is not a number is kept).
template <typename Level>
void Fill(const RowMove& m, MoveFindings& found, const Level& level, bool all) {
    SpectrumTrace::Point* const to = m.piece->at;
    std::size_t n = 0, holes = 0;
    bool ascending = true, ordered = true, contradicted = false;
    // The frequency before, kept here rather than read back from the room. (After a
    // hole the piece's order is not looked at: the commit sorts what has holes.)
    float before = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < m.count; ++i) {
        const ImportRow& row = m.rows[i];
        float value;
        if (!level(row, value))
            continue;
        float mhz;
        if (all) {
            // A trace export's row: its unit is known only now.
            if (m.checkAssumed && row.freq > kLargestMhzValue && row.freq <= 1e12)
                contradicted = true;
            mhz = ToMhz(row.freq, m.unit);
            if (!PlausibleValue(mhz) || !PlausibleValue(value)) {
                to[n++] = {std::numeric_limits<float>::quiet_NaN(), 0.0f};
                ++holes;
                continue;
            }
        } else {
            mhz = static_cast<float>(row.freq); // a table's, in MHz already
        }
        ascending &= before < mhz;
        ordered &= before <= mhz;
        before = mhz;
        to[n++] = {mhz, value};
    }
    m.piece->ascending = ascending;
    m.piece->ordered = ordered;
    if (n > 0) {
        m.piece->first = to[0].freq;
        m.piece->last = to[n - 1].freq;
    }
    if (holes > 0) {
        found.skippedRows.fetch_add(holes, std::memory_order_relaxed);
        m.fill->MarkHoles();
    }
    if (contradicted)
        found.assumedUnitContradicted.store(true, std::memory_order_relaxed);
}

} // namespace

void RunMove(const RowMove& move, MoveFindings& found) {
    switch (move.kind) {
    case RowMove::Levels:
        Fill(
            move, found,
            [](const ImportRow& row, float& v) {
                v = row.main;
                return true;
            },
            true);
        break;
    case RowMove::Main:
        Fill(
            move, found,
            [](const ImportRow& row, float& v) {
                v = row.main;
                return !std::isnan(v);
            },
            false);
        break;
    case RowMove::Average:
        Fill(
            move, found,
            [](const ImportRow& row, float& v) {
                v = row.average;
                return !std::isnan(v);
            },
            false);
        break;
    }
}

namespace {

// More blocks than threads, so that a thread held up elsewhere delays no other.
constexpr unsigned kBlocksPerThread = 4;
// A block's rows wait for their place beside the traces: small blocks keep that memory
// small (a few blocks a thread), and their rooms are used again and again.
constexpr std::uint64_t kMaxBlockBytes = 32u << 10;

} // namespace

// An export's rows are shorter than receiver text lines (a table's row holds both
// traces): a thread for some 230,000 points of a trace export, about as many as the
// receiver text reader gives one (each thread's buffers and blocks in flight cost a
// good part of a byte a point at a million points). A table's row, with its columns
// to be told apart, takes longer to read than a line of a trace export: a thread for
// fewer of its bytes, so that both take about as long.
unsigned ImportThreadsFor(std::uint64_t bytes, bool table) {
    return ReadingThreadsFor(bytes, table ? 4u << 20 : 6u << 20);
}

std::uint64_t ImportBlockBytesFor(std::uint64_t bytes, unsigned threads) {
    const std::uint64_t share =
        std::min(kMaxBlockBytes, bytes / (std::max(threads, 1u) * kBlocksPerThread) + 1);
    return (share + kLineReadBytes - 1) / kLineReadBytes * kLineReadBytes;
}
