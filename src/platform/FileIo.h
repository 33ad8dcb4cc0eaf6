#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// File access for the program's own files: a file opened for reading, and a writer
// that never leaves a half-written file in place of a good one.

class InputFile final {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens a regular file for reading. Anything else (a folder, a named pipe, a
    // device, a socket) is refused at once, without waiting for a writer or reading
    // forever. On failure `error` tells why, in words.
    bool Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    // The same as a system error number: EISDIR for a folder, ENOTSUP for anything
    // else that is not a regular file.
    int errorNumber() const { return errorNumber_; }

    std::uint64_t Length() const { return length_; }

    // Reads up to `size` bytes at `offset`; returns the number of bytes read
    // (fewer at the end of the file or on a read error).
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;

    // Reads up to `size` bytes from the current position.
    std::size_t Read(void* buffer, std::size_t size);
    // Moves the current position back to the start of the file.
    void Rewind();

    void Close();

  private:
    int fd_ = -1;
    std::uint64_t length_ = 0;
    std::string error_;
    int errorNumber_ = 0;
};

// Whether a write may follow the symbolic link `link` to the file it names: when the
// link belongs to the user running the program or to root, or stands in a folder that
// no other user may write. Any other link may have been planted by another user to
// turn a save by this one (root above all) against a file of theirs. False for a name
// that is no link or cannot be looked at; errno then tells why.
bool MayFollowLink(const std::string& link);

// Writes a file through a temporary file in the same folder that is renamed over the
// target only when every byte has been written and synced; the folder is synced after
// the rename, so that a crash or a power loss leaves either the old file or the new
// one. Until Commit succeeds the old file stays as it was; a writer destroyed without
// Commit removes its temporary, and a temporary left by a save that was killed is
// removed by the next save into that folder once its process has ended.
//
// The write respects the file it replaces: a symbolic link that MayFollowLink allows
// is followed and the file it points to is written (the link stays a link); any other
// link, an existing target that is not a regular file, or one that this process may
// not open for writing, is refused as a file that cannot be created; the new file
// keeps the old one's permission bits.
class SafeFileWriter final {
  public:
    enum class Target {
        Replace,   // a new file, or one that replaces the file there
        CreateNew, // only a new file: a name already there, even a link, is refused
    };
    explicit SafeFileWriter(std::string path, Target target = Target::Replace);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Creates the temporary file; false when the target is refused or the folder does
    // not allow the file.
    bool Open();
    void Write(const void* data, std::size_t size);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    // Whether a write has failed: a long write can stop there (errno tells why, until
    // anything else runs).
    bool failed() const { return failed_; }
    // Sets aside room for about `bytes` of the file before it is written, so that the
    // writes only fill it in: may be called from another thread while the caller does
    // other work, but before the first write. A hint: where the file system has no
    // such room to give, nothing happens. Room not written is given back by Commit.
    void Reserve(std::uint64_t bytes);
    // Flushes, syncs and renames over the target. False when any write failed.
    bool Commit();

  private:
    bool WriteOut(const char* data, std::size_t size);
    bool Flush();
    void Discard();

    std::string path_; // as the caller named it
    Target mode_;
    int folder_ = -1;      // the folder of the file that is replaced
    std::string name_;     // its name there: the path with its links followed
    std::string tempName_; // the temporary's name in that folder
    int fd_ = -1;
    bool failed_ = false;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;    // bytes written to the temporary
    std::uint64_t writtenOut_ = 0; // of them, handed to the disk to be written
    std::uint64_t reserved_ = 0;   // the length the file was given by Reserve
};

// A write of one of the user's files that failed: which file, and why as the system's
// error number. The window tells it in the words of its messages (SaveFailedText), the
// command line in the system's.
struct WriteFailure {
    std::string path;
    int errorNumber = 0;
};

// Writes `data` to `path` through a SafeFileWriter. Returns false when the file could
// not be created; `created` (if given) tells whether the temporary could be made at all.
// On failure errno tells why.
bool WriteFileSafely(const std::string& path, std::string_view data, bool* created = nullptr,
                     SafeFileWriter::Target target = SafeFileWriter::Target::Replace);

// Lines longer than this are handed over cut to this length: no format of the program
// has a use for more of a line (a text field holds at most 99 bytes, a number line is
// short), and a file with one enormous line must not cost memory in proportion to it.
inline constexpr std::size_t kMaxLineBytes = 1 << 20;

// Calls a line callback of either kind that ForEachLine takes; false when it asks to stop.
template <typename OnLine>
bool HandOverLine(OnLine& onLine, std::string_view line, const char* readableEnd) {
    if constexpr (std::is_invocable_v<OnLine, std::string_view, const char*>) {
        using Result = std::invoke_result_t<OnLine, std::string_view, const char*>;
        if constexpr (std::is_same_v<Result, bool>)
            return onLine(line, readableEnd);
        else
            onLine(line, readableEnd);
    } else {
        using Result = std::invoke_result_t<OnLine, std::string_view>;
        if constexpr (std::is_same_v<Result, bool>)
            return onLine(line);
        else
            onLine(line);
    }
    return true;
}

// Calls `onLine(std::string_view)` for every line of `data`, without the line end
// (LF, and a CR before it) and cut to kMaxLineBytes. A last line without a line end
// counts too. A callback that also takes a `const char*` is told up to where the
// memory after the line may be read (at least the line's end), for parsers that read a
// few bytes ahead. A callback that returns a bool stops the walk by returning false;
// the result tells whether the walk went to the end.
//
// With `kEnd` '\r' (and in every walk below) the lines end at CR instead, as in old Mac
// files; an LF right after the CR is part of the line end.
//
// A callback with a member `WholeLines(data)` is handed the bytes of the lines
// themselves instead (lines ending at LF only), to walk them its own way, to the same
// result as line by line.
template <char kEnd = '\n', typename OnLine>
bool ForEachLine(std::string_view data, OnLine&& onLine, const char* readableEnd = nullptr) {
    static_assert(kEnd == '\n' || kEnd == '\r');
    if constexpr (kEnd == '\n' && requires { onLine.WholeLines(data); }) {
        onLine.WholeLines(data);
        return true;
    }
    const char* p = data.data();
    const char* end = p + data.size();
    if (!readableEnd)
        readableEnd = end;
    while (p < end) {
        if (kEnd == '\r' && *p == '\n') {
            if (++p == end)
                break;
        }
        const char* nl =
            static_cast<const char*>(std::memchr(p, kEnd, static_cast<std::size_t>(end - p)));
        const char* lineEnd = nl ? nl : end;
        const char* contentEnd = lineEnd;
        if (kEnd == '\n' && contentEnd > p && contentEnd[-1] == '\r')
            --contentEnd;
        std::size_t length = static_cast<std::size_t>(contentEnd - p);
        std::string_view line(p, length < kMaxLineBytes ? length : kMaxLineBytes);
        if (!HandOverLine(onLine, line, readableEnd))
            return false;
        p = nl ? nl + 1 : end;
    }
    return true;
}

// The size of the reads of the file walks below: large enough that a read costs little
// beside the bytes it brings, small enough that those bytes are still in the processor's
// cache when their lines are looked at, and that a file read on many threads at once
// costs little memory for their buffers.
inline constexpr std::size_t kLineReadBytes = 1 << 15;

namespace line_walk {

// The bytes of a file walk: an unfinished line kept from the reads before, then the
// next read. Holds one read at first and grows only for a line longer than that;
// nothing is written to it before it is read into, so room not yet used costs no memory.
class Buffer final {
  public:
    explicit Buffer(std::size_t read) : read_(read) { Grow(0, read + kSlack); }
    char* data() { return data_.get(); }
    const char* end() const { return data_.get() + capacity_; }
    // Room for a read after `kept` bytes, which stay.
    void MakeRoom(std::size_t kept) {
        if (kept + read_ + kSlack > capacity_)
            Grow(kept, std::max(2 * capacity_, kept + read_ + kSlack));
    }

  private:
    // Some bytes after the last read stay readable, for parsers that look a little ahead.
    static constexpr std::size_t kSlack = 64;
    void Grow(std::size_t kept, std::size_t capacity) {
        std::unique_ptr<char[]> larger(new char[capacity]);
        if (kept > 0)
            std::memcpy(larger.get(), data_.get(), kept);
        data_ = std::move(larger);
        capacity_ = capacity;
    }

    std::size_t read_;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
};

// Walks lines from a line start on: `read(buffer, size)` gives the next bytes (at most
// `size`, 0 only at the end); no line that begins `limit` bytes or more after the start
// is handed over. Lines go over exactly as ForEachLine on the same bytes in memory hands
// them over; of a line longer than kMaxLineBytes only the part handed over is kept.
template <char kEnd, typename Read, typename OnLine>
bool Walk(Read&& read, std::uint64_t limit, std::size_t readBytes, OnLine& onLine) {
    Buffer buffer(readBytes);
    std::uint64_t next = 0; // where the next read starts, from the start of the walk
    std::size_t kept = 0;   // bytes of an unfinished line at the start of the buffer
    bool overlong = false;  // that line is longer than what is kept of it
    for (;;) {
        buffer.MakeRoom(kept);
        char* fresh = buffer.data() + kept;
        std::size_t got = read(fresh, readBytes);
        const char* readableEnd = buffer.end();
        if (got == 0) {
            // The part kept of a line longer than kMaxLineBytes goes over as it is: it
            // was cut before any line end.
            if (overlong)
                return HandOverLine(onLine, std::string_view(buffer.data(), kept), readableEnd);
            return kept == 0 ||
                   ForEachLine<kEnd>(std::string_view(buffer.data(), kept), onLine, readableEnd);
        }
        next += got;
        if (overlong) {
            // Skip the rest of the long line up to its line end.
            const char* nl = static_cast<const char*>(std::memchr(fresh, kEnd, got));
            if (!nl)
                continue;
            if (!HandOverLine(onLine, std::string_view(buffer.data(), kept), readableEnd))
                return false;
            got -= static_cast<std::size_t>(nl + 1 - fresh);
            std::memmove(buffer.data(), nl + 1, got);
            fresh = buffer.data();
            kept = 0;
            overlong = false;
            if (next - got >= limit)
                return true;
        }
        const std::size_t filled = kept + got;
        const std::uint64_t start = next - filled; // where the buffer's first line begins
        // Hand over every complete line; keep the unfinished rest for the next read.
        const char* last = static_cast<const char*>(memrchr(fresh, kEnd, got));
        std::size_t complete = last ? static_cast<std::size_t>(last - buffer.data()) + 1 : 0;
        if (complete > 0 && start + complete >= limit) {
            // The lines that begin at the limit or after it are not this walk's.
            if (start + complete > limit) {
                const char* from = buffer.data() + (limit - start - 1);
                const char* nl = static_cast<const char*>(std::memchr(
                    from, kEnd, complete - static_cast<std::size_t>(from - buffer.data())));
                complete = static_cast<std::size_t>(nl + 1 - buffer.data());
            }
            return ForEachLine<kEnd>(std::string_view(buffer.data(), complete), onLine,
                                     readableEnd);
        }
        if (complete > 0 &&
            !ForEachLine<kEnd>(std::string_view(buffer.data(), complete), onLine, readableEnd))
            return false;
        kept = filled - complete;
        if (kept > kMaxLineBytes) {
            kept = kMaxLineBytes;
            overlong = true;
        }
        std::memmove(buffer.data(), buffer.data() + complete, kept);
    }
}

} // namespace line_walk

// Reads an open file from its current position in large chunks and calls `onLine`
// for every line, exactly as the overload above does for the same bytes in memory.
// No allocation per line, and memory bounded whatever the length of a line: of a line
// longer than kMaxLineBytes only the part handed over is kept.
template <typename OnLine> bool ForEachLine(InputFile& file, OnLine&& onLine) {
    return line_walk::Walk<'\n'>([&](char* to, std::size_t size) { return file.Read(to, size); },
                                 UINT64_MAX, kLineReadBytes, onLine);
}

// The lines that begin at offsets from `begin` up to before `end` (a line begins at 0
// and after every LF), handed over exactly as ForEachLine hands them over from the
// whole file or the whole buffer. Walks of the ranges of one cut of a file meet
// without a gap: each line goes to the walk of the range it begins in, also when it
// runs on into the ranges after it. A file is read at its offsets in reads aligned to
// kLineReadBytes; its current position is neither used nor moved.
template <char kEnd = '\n', typename OnLine>
bool ForEachLineIn(const InputFile& file, std::uint64_t begin, std::uint64_t end, OnLine&& onLine) {
    if (begin >= end)
        return true;
    // Of the bytes outside the range, only those up to a line end are wanted: they are
    // read in small pieces, each larger than the one before (lines are mostly short).
    constexpr std::size_t kFirstPieceOutside = 256;
    if (begin > 0) {
        // The first line begins after the first LF at begin - 1 or later; without one
        // before end - 1, no line begins in the range.
        char probe[4096];
        std::size_t piece = kFirstPieceOutside;
        const std::uint64_t last = end - 1;
        std::uint64_t at = begin - 1;
        for (;;) {
            if (at >= last)
                return true;
            const std::size_t n = file.ReadAt(
                at, probe, static_cast<std::size_t>(std::min<std::uint64_t>(piece, last - at)));
            if (n == 0)
                return true;
            if (const void* nl = std::memchr(probe, kEnd, n)) {
                at += static_cast<std::uint64_t>(static_cast<const char*>(nl) - probe);
                break;
            }
            at += n;
            piece = std::min(piece * 4, sizeof probe);
        }
        begin = at + 1;
    }
    std::uint64_t offset = begin;
    std::size_t piece = kFirstPieceOutside; // the next read after the range's end
    const auto read = [&](char* to, std::size_t size) {
        std::size_t want = kLineReadBytes - static_cast<std::size_t>(offset % kLineReadBytes);
        if (offset >= end) {
            want = std::min(want, piece);
            piece = std::min(piece * 4, kLineReadBytes);
        }
        const std::size_t got = file.ReadAt(offset, to, std::min(size, want));
        offset += got;
        return got;
    };
    return line_walk::Walk<kEnd>(read, end - begin, kLineReadBytes, onLine);
}

template <char kEnd = '\n', typename OnLine>
bool ForEachLineIn(std::string_view data, std::size_t begin, std::size_t end, OnLine&& onLine) {
    end = std::min(end, data.size());
    if (begin >= end)
        return true;
    if (begin > 0) {
        const void* nl = std::memchr(data.data() + begin - 1, kEnd, end - begin);
        if (!nl)
            return true;
        begin = static_cast<std::size_t>(static_cast<const char*>(nl) - data.data()) + 1;
        if (begin >= end)
            return true;
    }
    // The last line runs on to its line end, also past `end`.
    std::size_t stop = data.size();
    if (const void* nl = std::memchr(data.data() + end - 1, kEnd, data.size() - (end - 1)))
        stop = static_cast<std::size_t>(static_cast<const char*>(nl) - data.data()) + 1;
    return ForEachLine<kEnd>(data.substr(begin, stop - begin), onLine, data.data() + data.size());
}
