#include "cli/CsvExport.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "corrections/FinalTestRows.h"
#include "judgement/Judgement.h"
#include "judgement/JudgementText.h"
#include "record/DataStore.h"
#include "record/Parallel.h"

namespace {

using Points = std::span<const SpectrumTrace::Point>;

// The order the rows go by: total, whatever the traces hold (a NaN among them too, above
// +inf or, with its sign bit, below -inf), with -0 and +0 one frequency.
std::uint32_t OrderKey(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    if (u == 0x80000000u)
        u = 0;
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

// The rows from the points main[i0] and average[j0] on, up to before main[i1] and
// average[j1].
struct Block {
    std::size_t i0, j0, i1, j1;
};

// The first point of `points` whose frequency is not below `key`.
std::size_t LowerBound(Points points, std::uint32_t key) {
    const auto it = std::partition_point(points.begin(), points.end(),
                                         [key](const auto& p) { return OrderKey(p.freq) < key; });
    return static_cast<std::size_t>(it - points.begin());
}

// Both traces are in ascending frequency, and the merge of their rows takes the points
// in ascending frequency: when it first meets a frequency, every point below it in
// either trace is taken and none at or above it. So a block can begin at any frequency,
// with the points of both traces below it taken; the blocks begin at every
// `blockPoints`-th point of either trace, so none holds more than that many of each.
std::vector<Block> CutIntoBlocks(Points main, Points average, std::size_t blockPoints) {
    std::vector<std::uint32_t> starts;
    for (Points trace : {main, average})
        for (std::size_t k = blockPoints; k < trace.size(); k += blockPoints)
            starts.push_back(OrderKey(trace[k].freq));
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::vector<Block> blocks;
    std::size_t i = 0, j = 0;
    for (std::uint32_t key : starts) {
        const std::size_t i1 = LowerBound(main, key), j1 = LowerBound(average, key);
        if (i1 != i || j1 != j)
            blocks.push_back({i, j, i1, j1});
        i = i1;
        j = j1;
    }
    if (i < main.size() || j < average.size())
        blocks.push_back({i, j, main.size(), average.size()});
    return blocks;
}

// Room for a number's text: the shortest text of a float takes at most 15 bytes
// ("-1.00000005e-38").
constexpr std::size_t kNumberRoom = 32;
constexpr std::size_t kRowRoom = 3 * kNumberRoom + 3;

// The shortest texts that read back as the same float, of the levels met last: the
// levels of a scan repeat (receivers write hundredths of a dB), and copying a level's
// text costs a fraction of making it again.
class LevelTexts final {
  public:
    char* Append(char* to, float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Entry& e = entries_[(bits * 2654435761u) >> (32 - kBits)];
        if (e.length == 0 || e.bits != bits) {
            const auto r = std::to_chars(e.text, e.text + sizeof e.text, value);
            e.length = static_cast<std::uint8_t>(r.ptr - e.text);
            e.bits = bits;
        }
        // A copy of a fixed size is a few moves, of the text's own size a call: the room
        // of a row has space for it.
        std::memcpy(to, e.text, 16);
        return to + e.length;
    }

  private:
    static constexpr int kBits = 13;
    struct Entry {
        std::uint32_t bits = 0;
        std::uint8_t length = 0; // 0: no text yet
        char text[27];
    };
    std::vector<Entry> entries_ = std::vector<Entry>(1u << kBits);
};

// A block's text: room for its longest rows, of which the first `size` bytes are
// written. Room that is never written costs address space only.
struct Text {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0, size = 0;

    char* Room(std::size_t needed) {
        if (needed > capacity) {
            bytes.reset(new char[needed]);
            capacity = needed;
        }
        size = 0;
        return bytes.get();
    }
    std::string_view View() const { return {bytes.get(), size}; }
};

void FormatRows(Text& text, Points main, Points average, const Block& b, LevelTexts& levels) {
    char* const start = text.Room((b.i1 - b.i0 + b.j1 - b.j0) * kRowRoom);
    char* p = start;
    std::size_t i = b.i0, j = b.j0;
    while (i < b.i1 || j < b.j1) {
        // A merge of the two: each row takes the point of at least one of them, so the
        // merge ends after as many rows as points.
        const bool takeMain =
            i < b.i1 && (j >= b.j1 || OrderKey(main[i].freq) <= OrderKey(average[j].freq));
        const bool takeAverage =
            j < b.j1 && (i >= b.i1 || OrderKey(average[j].freq) <= OrderKey(main[i].freq));
        p = std::to_chars(p, p + kNumberRoom, takeMain ? main[i].freq : average[j].freq).ptr;
        *p++ = ',';
        if (takeMain)
            p = levels.Append(p, main[i++].level);
        *p++ = ',';
        if (takeAverage)
            p = levels.Append(p, average[j++].level);
        *p++ = '\n';
    }
    text.size = static_cast<std::size_t>(p - start);
}

// Formats the blocks on `threads` helper threads, each taking the next block as it is
// free, and hands them to `write` in order on the calling thread as they are done. The
// helpers keep at most a few blocks a thread ahead of the writer, so memory stays
// bounded whatever the disk's speed. Returns false when `write` stopped it; nullopt
// when no helper thread could be started (nothing was written then).
std::optional<bool> WriteOnThreads(unsigned threads, Points main, Points average,
                                   const std::vector<Block>& blocks,
                                   const std::function<bool(std::string_view)>& write) {
    const std::size_t count = blocks.size();
    const std::size_t ahead = 4 * static_cast<std::size_t>(threads) + 16;
    std::mutex lock;
    // The writer waits for the next block to be formatted, the helpers for room ahead
    // of the writer: each is woken only when it may go on.
    std::condition_variable formatted, room;
    std::vector<Text> done(count);
    std::vector<char> ready(count, 0);
    std::vector<Text> spare; // written blocks' rooms, to be filled again
    std::size_t next = 0, written = 0;
    bool stop = false;
    std::exception_ptr failure;

    const auto format = [&] {
        try {
            LevelTexts levels;
            for (;;) {
                std::size_t k;
                Text text;
                {
                    std::unique_lock<std::mutex> hold(lock);
                    if (stop || next >= count)
                        return;
                    k = next++;
                    room.wait(hold, [&] { return stop || k < written + ahead; });
                    if (stop)
                        return;
                    if (!spare.empty()) {
                        text = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                FormatRows(text, main, average, blocks[k], levels);
                {
                    const std::lock_guard<std::mutex> hold(lock);
                    done[k] = std::move(text);
                    ready[k] = 1;
                }
                formatted.notify_one();
            }
        } catch (...) {
            {
                const std::lock_guard<std::mutex> hold(lock);
                if (!failure)
                    failure = std::current_exception();
                stop = true;
            }
            formatted.notify_one();
            room.notify_all();
        }
    };
    const auto stopAll = [&] {
        {
            const std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        room.notify_all();
    };

    bool completed = true;
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 0; t < threads && t < count; ++t) {
            try {
                helpers.emplace_back(format);
            } catch (const std::system_error&) {
                break; // no more threads to be had: fewer do the same work
            }
        }
        if (helpers.empty())
            return std::nullopt;
        try {
            for (std::size_t k = 0; k < count; ++k) {
                Text text;
                {
                    std::unique_lock<std::mutex> hold(lock);
                    formatted.wait(hold, [&] { return stop || ready[k]; });
                    if (!ready[k])
                        break; // a helper failed
                    text = std::move(done[k]);
                }
                const bool ok = write(text.View());
                {
                    const std::lock_guard<std::mutex> hold(lock);
                    written = k + 1;
                    spare.push_back(std::move(text));
                }
                room.notify_all();
                if (!ok) {
                    completed = false;
                    break;
                }
            }
        } catch (...) {
            stopAll();
            throw;
        }
        stopAll();
    }
    if (failure)
        std::rethrow_exception(failure);
    return completed;
}

// A text as one CSV field: quoted where a comma, a quote or a line end would split it.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string field = "\"";
    for (char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    return field + '"';
}

} // namespace

bool StreamCsv(const DataStore& store, const std::function<bool(std::string_view)>& write,
               CsvPlan plan) {
    if (!write("frequency (MHz),main level,average level\n"))
        return false;
    const Points main = store.scanTrace.Points();
    const Points average = store.avTrace.Points();
    const std::vector<Block> blocks =
        CutIntoBlocks(main, average, std::max<std::size_t>(1, plan.blockPoints));
    // As chosen, the blocks are formatted beside the writer, which on a machine of many
    // processors keeps one of its own: formatting on every one of them holds up the
    // writes. On a few, each is needed for the formatting.
    const unsigned cpus = UsableCpus();
    const unsigned threads = plan.threads != 0           ? plan.threads
                             : cpus >= kCsvWriterCpuFrom ? cpus - 1
                                                         : cpus;
    const bool beside = plan.threads != 0 ? plan.threads > 1 : cpus > 1;
    std::optional<bool> completed;
    if (beside && blocks.size() > 1)
        completed = WriteOnThreads(threads, main, average, blocks, write);
    if (!completed) {
        LevelTexts levels;
        Text text;
        for (const Block& block : blocks) {
            FormatRows(text, main, average, block, levels);
            if (!write(text.View()))
                return false;
        }
    } else if (!*completed) {
        return false;
    }

    const Judgement judgement = JudgeMeasurement(store);
    std::string out = "\nlist,index,frequency (MHz),level,limit,margin\n";
    for (int column = 0; column < 2; ++column) {
        for (const FinalTestRow& row : judgement.rows[column]) {
            out += column == 0 ? "QP" : "AV";
            for (const std::string& cell : row.cells) {
                out += ',';
                out += cell;
            }
            out += '\n';
        }
    }
    out += "verdict,";
    out += VerdictWord(judgement.verdict);
    out += "\nreason,";
    out += CsvField(ReasonText(judgement));
    out += '\n';
    return write(out);
}

std::string FormatCsv(const DataStore& store) {
    std::string out;
    StreamCsv(store, [&out](std::string_view piece) {
        out += piece;
        return true;
    });
    return out;
}
