#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/FileIo.h"
#include "record/imports/ImportReaders.h"
#include "record/imports/ImportText.h"
#include "record/Parallel.h"

// The reading of an export in blocks of its bytes, side by side on several threads: each
// block's lines are collected on their own (parsed, and their rows set apart), then the
// blocks are taken in file order by the reader, which tells where the rows of each go;
// the points are then written to their place by whichever thread took the block. No
// more than a few blocks a thread wait to be taken, so what is held beside the traces
// stays small whatever the size of the file.

inline std::uint64_t SizeOf(const InputFile& file) {
    return file.Length();
}
inline std::uint64_t SizeOf(std::string_view bytes) {
    return bytes.size();
}

// How the lines of an export end and how its characters are written.
struct LineForm {
    TextEncoding encoding = TextEncoding::Bytes;
    // Lines end at CR, LF or CR LF alike, looked for character by character (a file
    // whose lines end in CR alone, or UTF-16); else at LF, then split at the CRs within.
    bool anyEnds = false;
    std::uint64_t origin = 0; // where the text begins (after a UTF-16 byte order mark)
    unsigned unit = 1;        // bytes a character of the line ends takes
};

namespace import_walk {

// Calls `onLine` for each line of a text of any line ends that begins at a character
// from `from` up to before `to` (the last one runs on to its end); `from` is where a
// line begins where `atStart`, else the first line begins after the first line end
// before or at it. As ForEachTextLine gives them: cut to kMaxLineBytes (in UTF-8 where
// the text is UTF-16), a last line without an end only where it is not empty.
template <typename Source, typename OnLine>
void ForEachLineFrom(const Source& source, const LineForm& form, std::uint64_t from,
                     std::uint64_t to, bool atStart, OnLine& onLine) {
    const std::uint64_t size = SizeOf(source);
    const unsigned u = form.unit;
    const std::uint64_t end = form.origin + (size - std::min(size, form.origin)) / u * u;
    const bool bigEndian = form.encoding == TextEncoding::Utf16BE;
    // Of a line, the bytes kept: in UTF-16 one character more than is handed over, so
    // that the cut never falls between the halves of a character.
    const std::size_t keep = u == 1 ? kMaxLineBytes : (kMaxLineBytes + 1) * 2;
    constexpr std::size_t kPiece = 1 << 15;
    std::string raw(kPiece, '\0');
    std::string line, decoded;
    bool seeking = !atStart; // looking for the first line end
    bool skipLf = false;     // the character before was a CR
    std::uint64_t at = atStart ? from : from - u;
    std::uint64_t lineStart = from;
    const auto handOver = [&] {
        std::string_view text = line;
        if (u == 2) {
            decoded.clear();
            AppendUtf16AsUtf8(line, bigEndian, decoded);
            text = decoded;
        }
        onLine(text.substr(0, std::min(text.size(), kMaxLineBytes)));
        line.clear();
    };
    while (at < end) {
        const std::size_t got =
            ReadBytesAt(source, at, raw.data(),
                        static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, end - at)));
        if (got < u)
            break;
        const std::size_t usable = got / u * u;
        std::size_t run = 0; // where the part of the line in this piece begins
        for (std::size_t i = 0; i < usable; i += u) {
            const std::uint64_t p = at + i;
            const unsigned c =
                u == 1      ? static_cast<unsigned char>(raw[i])
                : bigEndian ? (static_cast<unsigned>(static_cast<unsigned char>(raw[i])) << 8) |
                                  static_cast<unsigned char>(raw[i + 1])
                            : (static_cast<unsigned>(static_cast<unsigned char>(raw[i + 1])) << 8) |
                                  static_cast<unsigned char>(raw[i]);
            if (seeking) {
                // A line end here or later lets the next line begin at `to` at the
                // earliest: no line begins in the block.
                if (p + u >= to)
                    return;
                if (c == '\n' || c == '\r') {
                    seeking = false;
                    skipLf = c == '\r';
                    lineStart = p + u;
                }
                run = i + u;
                continue;
            }
            if (skipLf) {
                skipLf = false;
                if (c == '\n') {
                    lineStart = p + u;
                    run = i + u;
                    continue;
                }
            }
            if (p == lineStart && p >= to)
                return; // the line begins in the next block
            if (c == '\n' || c == '\r') {
                line.append(raw, run, std::min(i - run, keep - std::min(keep, line.size())));
                handOver();
                lineStart = p + u;
                skipLf = c == '\r';
                run = i + u;
            }
        }
        if (!seeking)
            line.append(raw, run, std::min(usable - run, keep - std::min(keep, line.size())));
        at += usable;
    }
    if (!seeking && !line.empty())
        handOver();
}

} // namespace import_walk

// Beyond this, the rows of a block (of a size a test chose) are given room as they come.
inline constexpr std::uint64_t kMaxReservedBlockBytes = 1u << 20;

// The threads and block size for a file of `bytes` bytes where the plan leaves them open;
// `table`: a delimited table, whose rows take longer to read.
unsigned ImportThreadsFor(std::uint64_t bytes, bool table = false);
std::uint64_t ImportBlockBytesFor(std::uint64_t bytes, unsigned threads);

// The lines of a block whose lines end at LF: each that is a row as it stands goes to
// `plain`, any other (and the file's first) split at CRs to `one`. Where `plain` can
// also take a row at a place in the bytes and find its end itself (`plain(p, end,
// block)` giving the next line's start, or null for any other line), the lines'
// bytes are walked so, without a search for each line's end.
template <typename Plain, typename One> struct PlainLines {
    const Plain& plain;
    const One& one;
    ImportBlock& block;
    bool& first;

    void operator()(std::string_view line) const {
        if (first || !plain(line, block))
            SplitAtCr(line, one);
    }
    void WholeLines(std::string_view data) const requires
        std::is_invocable_r_v<const char*, const Plain&, const char*, const char*, ImportBlock&> {
        const char* p = data.data();
        const char* const end = p + data.size();
        while (p < end) {
            if (!first) {
                if (const char* next = plain(p, end, block)) {
                    p = next;
                    continue;
                }
            }
            const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            const char* const stop = nl ? static_cast<const char*>(nl) + 1 : end;
            ForEachLine(std::string_view(p, static_cast<std::size_t>(stop - p)),
                        [this](std::string_view line) { (*this)(line); });
            p = stop;
        }
    }
};

// Reads the lines of `source` from `begin` (where a line begins) in blocks:
// `collect(line, first, block, fields)` puts each line of a block into it, on any
// thread (`plain(line, block)` first, where the lines end at LF, which takes a line
// that is a row as it stands, before it is split at CRs);
// `take(block, moves)` takes the blocks in file order, one at a time, and gives the
// moves that put their points in place, which are then run outside that order. The
// first line of the file goes to `collect` with `first` set.
template <typename Source, typename Plain, typename Collect, typename Take>
void ReadImportBlocks(const Source& source, const LineForm& form, std::uint64_t headBytes,
                      unsigned threads, std::uint64_t blockBytes, const Plain& plain,
                      const Collect& collect, const Take& take, MoveFindings& found) {
    const std::uint64_t begin = form.origin;
    const std::uint64_t size = std::max(SizeOf(source), begin);
    blockBytes = std::max<std::uint64_t>(blockBytes / form.unit * form.unit, form.unit);
    const std::size_t count = static_cast<std::size_t>(
        std::max<std::uint64_t>(1, (size - begin + blockBytes - 1) / blockBytes));
    struct Block {
        std::uint64_t from = 0, to = 0;
        bool read = false;
        std::unique_ptr<ImportBlock> lines;
    };
    std::vector<Block> blocks(count);
    for (std::size_t k = 0; k < count; ++k) {
        blocks[k].from = begin + k * blockBytes;
        blocks[k].to = k + 1 == count ? size : begin + (k + 1) * blockBytes;
    }
    // Shared under `lock`: the first block not yet taken, the blocks' rooms free again.
    std::mutex lock;
    std::condition_variable taken;
    std::size_t frontier = 0;
    bool failed = false;
    std::vector<std::unique_ptr<ImportBlock>> free;
    const std::size_t ahead = static_cast<std::size_t>(threads) * 2;

    RunOnThreads(threads, count, [&](std::size_t k) {
        Block& b = blocks[k];
        try {
            {
                std::unique_lock<std::mutex> held(lock);
                taken.wait(held, [&] { return failed || k < frontier + ahead; });
                if (failed)
                    return;
                if (!free.empty()) {
                    b.lines = std::move(free.back());
                    free.pop_back();
                }
            }
            if (!b.lines)
                b.lines = std::make_unique<ImportBlock>();
            ImportBlock& lines = *b.lines;
            lines.Clear();
            // Room for as many rows as the block can bring (each of at least four
            // bytes, but for the last of the file), so that it never grows by copying:
            // what the copies left behind would stay with the process.
            lines.rows.reserve(static_cast<std::size_t>(
                std::min<std::uint64_t>(b.to - b.from, kMaxReservedBlockBytes) / 4 + 1));
            lines.keepTexts = b.from < headBytes;
            lines.end = b.to;
            std::vector<std::string_view> fields;
            bool first = b.from == begin;
            const auto one = [&](std::string_view line) {
                collect(line, first, lines, fields);
                first = false;
            };
            if (form.anyEnds)
                import_walk::ForEachLineFrom(source, form, b.from, b.to, k == 0, one);
            else
                ForEachLineIn(source, b.from, b.to,
                              PlainLines<Plain, decltype(one)>{plain, one, lines, first});

            std::vector<RowMove> moves;
            std::vector<std::unique_ptr<ImportBlock>> done;
            {
                const std::lock_guard<std::mutex> held(lock);
                b.read = true;
                const std::size_t was = frontier;
                for (; frontier < count && blocks[frontier].read; ++frontier) {
                    take(*blocks[frontier].lines, moves);
                    done.push_back(std::move(blocks[frontier].lines));
                }
                if (frontier != was)
                    taken.notify_all();
            }
            for (const RowMove& m : moves)
                RunMove(m, found);
            if (!done.empty()) {
                const std::lock_guard<std::mutex> held(lock);
                for (auto& room : done)
                    free.push_back(std::move(room));
            }
        } catch (...) {
            const std::lock_guard<std::mutex> held(lock);
            failed = true;
            taken.notify_all();
            throw;
        }
    });
}
