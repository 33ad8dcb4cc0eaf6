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

    // Opens a regular file for reading. On failure `error` tells why, in words.
    bool Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

    std::uint64_t Length() const { return length_; }

    // Reads up to `size` bytes at `offset`; returns the number of bytes read
    // (fewer at the end of the file or on a read error).
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;

    // Reads up to `size` bytes from the current position.
    std::size_t Read(void* buffer, std::size_t size);

    void Close();

private:
    int fd_ = -1;
    std::uint64_t length_ = 0;
    std::string error_;
};

// Writes a file through a temporary file in the same folder that is renamed over the
// target only when every byte has been written and flushed. Until Commit succeeds the
// old file stays as it was; a writer destroyed without Commit removes its temporary.
class SafeFileWriter final {
public:
    explicit SafeFileWriter(std::string path);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Creates the temporary file; false when the folder does not allow it.
    bool Open();
    void Write(const void* data, std::size_t size);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    // Flushes, syncs and renames over the target. False when any write failed.
    bool Commit();

private:
    bool Flush();

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    bool failed_ = false;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// Writes `data` to `path` through a SafeFileWriter. Returns false when the file could
// not be created; `created` (if given) tells whether the temporary could be made at all.
bool WriteFileSafely(const std::string& path, std::string_view data, bool* created = nullptr);

// Calls `onLine(std::string_view)` for every line of `data`, without the line end
// (LF, and a CR before it). A last line without a line end counts too. A callback
// that also takes a `const char*` is told up to where the memory after the line may
// be read (at least the line's end), for parsers that read a few bytes ahead.
template <typename OnLine>
void ForEachLine(std::string_view data, OnLine&& onLine, const char* readableEnd = nullptr) {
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
        std::string_view line(p, static_cast<std::size_t>(contentEnd - p));
        if constexpr (std::is_invocable_v<OnLine, std::string_view, const char*>)
            onLine(line, readableEnd);
        else
            onLine(line);
        p = nl ? nl + 1 : end;
    }
}

// Reads an open file from its current position in large chunks and calls `onLine`
// for every line, of any length. No allocation per line.
template <typename OnLine>
void ForEachLine(InputFile& file, OnLine&& onLine) {
    // The buffer keeps some bytes of slack after what it holds, so that a line's
    // parser may read a little ahead.
    constexpr std::size_t slack = 64;
    std::vector<char> buffer((1 << 20) + slack);
    std::size_t kept = 0; // bytes of an unfinished line at the start of the buffer
    for (;;) {
        if (kept == buffer.size() - slack)
            buffer.resize((buffer.size() - slack) * 2 + slack);
        const char* readableEnd = buffer.data() + buffer.size();
        std::size_t got = file.Read(buffer.data() + kept, buffer.size() - slack - kept);
        std::size_t filled = kept + got;
        if (got == 0) {
            if (kept > 0)
                ForEachLine(std::string_view(buffer.data(), kept), onLine, readableEnd);
            return;
        }
        // Hand over every complete line; keep the unfinished rest for the next read.
        const char* last = static_cast<const char*>(
            memrchr(buffer.data() + kept, '\n', got));
        if (!last) {
            kept = filled;
            continue;
        }
        std::size_t complete = static_cast<std::size_t>(last - buffer.data()) + 1;
        ForEachLine(std::string_view(buffer.data(), complete), onLine, readableEnd);
        kept = filled - complete;
        std::memmove(buffer.data(), buffer.data() + complete, kept);
    }
}
