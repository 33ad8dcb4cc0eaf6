#include "platform/FileIo.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const std::string& path) {
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file";
        ::close(fd);
        return false;
    }
    fd_ = fd;
    length_ = static_cast<std::uint64_t>(st.st_size);
    error_.clear();
    return true;
}

std::size_t InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, size - done,
                            static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t InputFile::Read(void* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void InputFile::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    length_ = 0;
}

SafeFileWriter::SafeFileWriter(std::string path) : path_(std::move(path)) {}

SafeFileWriter::~SafeFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(tempPath_.c_str());
    }
}

bool SafeFileWriter::Open() {
    std::string pattern = path_ + ".tmp-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // Give the new file the permissions the old one had, or the usual ones of a new file.
    struct stat st {};
    mode_t mode;
    if (::stat(path_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    fd_ = fd;
    tempPath_ = std::move(pattern);
    buffer_.resize(1 << 16);
    return true;
}

bool SafeFileWriter::Flush() {
    std::size_t done = 0;
    while (done < used_) {
        ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    used_ = 0;
    return !failed_;
}

void SafeFileWriter::Write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_)
        return;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        std::size_t room = buffer_.size() - used_;
        std::size_t n = size < room ? size : room;
        std::memcpy(buffer_.data() + used_, p, n);
        used_ += n;
        p += n;
        size -= n;
        if (used_ == buffer_.size() && !Flush())
            return;
    }
}

bool SafeFileWriter::Commit() {
    if (fd_ < 0)
        return false;
    bool ok = !failed_ && Flush() && ::fsync(fd_) == 0;
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (ok && ::rename(tempPath_.c_str(), path_.c_str()) == 0)
        return true;
    ::unlink(tempPath_.c_str());
    return false;
}

bool WriteFileSafely(const std::string& path, std::string_view data, bool* created) {
    SafeFileWriter writer(path);
    bool opened = writer.Open();
    if (created)
        *created = opened;
    if (!opened)
        return false;
    writer.Write(data);
    return writer.Commit();
}
