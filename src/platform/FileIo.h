#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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
};

// Writes a file through a temporary file in the same folder that is renamed over the
// target only when every byte has been written and flushed. Until Commit succeeds the
// old file stays as it was; a writer destroyed without Commit removes its temporary.
//
// The write respects the file it replaces: a symbolic link is followed and the file it
// points to is written (the link stays a link); an existing target that is not a
// regular file, or that this process may not open for writing, is refused as a file
// that cannot be created; the new file keeps the old one's permission bits.
class SafeFileWriter final {
public:
    explicit SafeFileWriter(std::string path);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Creates the temporary file; false when the target is refused or the folder does
    // not allow the file.
    bool Open();
    void Write(const void* data, std::size_t size);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    // Flushes, syncs and renames over the target. False when any write failed.
    bool Commit();

private:
    bool Flush();

    std::string path_;   // as the caller named it
    std::string target_; // the file that is replaced: the path with its links followed
    std::string tempPath_;
    int fd_ = -1;
    bool failed_ = false;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// Writes `data` to `path` through a SafeFileWriter. Returns false when the file could
// not be created; `created` (if given) tells whether the temporary could be made at all.
bool WriteFileSafely(const std::string& path, std::string_view data, bool* created = nullptr);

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
template <typename OnLine>
bool ForEachLine(std::string_view data, OnLine&& onLine, const char* readableEnd = nullptr) {
    const char* p = data.data();
    const char* end = p + data.size();
    if (!readableEnd)
        readableEnd = end;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* lineEnd = nl ? nl : end;
        const char* contentEnd = lineEnd;
        if (contentEnd > p && contentEnd[-1] == '\r')
            --contentEnd;
        std::size_t length = static_cast<std::size_t>(contentEnd - p);
        std::string_view line(p, length < kMaxLineBytes ? length : kMaxLineBytes);
        if (!HandOverLine(onLine, line, readableEnd))
            return false;
        p = nl ? nl + 1 : end;
    }
    return true;
}

// Reads an open file from its current position in large chunks and calls `onLine`
// for every line, exactly as the overload above does for the same bytes in memory.
// No allocation per line, and memory bounded whatever the length of a line: of a line
// longer than kMaxLineBytes only the part handed over is kept.
template <typename OnLine>
bool ForEachLine(InputFile& file, OnLine&& onLine) {
    // The buffer keeps some bytes of slack after what it holds, so that a line's
    // parser may read a little ahead.
    constexpr std::size_t chunk = 1 << 20;
    constexpr std::size_t slack = 64;
    std::vector<char> buffer(kMaxLineBytes + 1 + chunk + slack);
    const char* readableEnd = buffer.data() + buffer.size();
    std::size_t kept = 0;  // bytes of an unfinished line at the start of the buffer
    bool overlong = false; // that line is longer than what is kept of it
    for (;;) {
        std::size_t got = file.Read(buffer.data() + kept, chunk);
        if (got == 0) {
            // The part kept of a line longer than kMaxLineBytes goes over as it is: it
            // was cut before any line end.
            if (overlong)
                return HandOverLine(onLine, std::string_view(buffer.data(), kept), readableEnd);
            return kept == 0 ||
                   ForEachLine(std::string_view(buffer.data(), kept), onLine, readableEnd);
        }
        if (overlong) {
            // Skip the rest of the long line up to its line end.
            const char* fresh = buffer.data() + kept;
            const char* nl = static_cast<const char*>(std::memchr(fresh, '\n', got));
            if (!nl)
                continue;
            if (!HandOverLine(onLine, std::string_view(buffer.data(), kept), readableEnd))
                return false;
            got -= static_cast<std::size_t>(nl + 1 - fresh);
            std::memmove(buffer.data(), nl + 1, got);
            kept = 0;
            overlong = false;
        }
        std::size_t filled = kept + got;
        // Hand over every complete line; keep the unfinished rest for the next read.
        const char* last = static_cast<const char*>(memrchr(buffer.data() + kept, '\n', got));
        std::size_t complete = last ? static_cast<std::size_t>(last - buffer.data()) + 1 : 0;
        if (complete > 0 &&
            !ForEachLine(std::string_view(buffer.data(), complete), onLine, readableEnd))
            return false;
        kept = filled - complete;
        if (kept > kMaxLineBytes) {
            kept = kMaxLineBytes;
            overlong = true;
        }
        std::memmove(buffer.data(), buffer.data() + complete, kept);
    }
}
