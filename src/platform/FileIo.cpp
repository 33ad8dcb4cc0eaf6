#include "platform/FileIo.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::~InputFile() { Close(); }

namespace {

const char* KindOfNonRegular(mode_t mode) {
    if (S_ISDIR(mode))
        return "is a folder";
    if (S_ISFIFO(mode))
        return "is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "is a socket, not a regular file";
    return "not a regular file";
}

} // namespace

bool InputFile::Open(const std::string& path) {
    Close();
    // Without O_NONBLOCK, opening a named pipe would wait for a writer for good; the
    // flag means nothing for the regular files that are kept.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error_ = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error_ = KindOfNonRegular(st.st_mode);
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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

void InputFile::Rewind() {
    if (fd_ >= 0)
        ::lseek(fd_, 0, SEEK_SET);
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

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write to `path` reaches: symbolic links followed, however many, to the
// first name that is not a link (which need not exist yet). Nothing when the links
// go round in circles or cannot be read; errno then tells which.
std::optional<std::string> FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(n) >= target.size() || n == 0) {
            // The link changed under us, or leads nowhere.
            errno = n == 0 ? ENOENT : EAGAIN;
            return std::nullopt;
        }
        target.resize(static_cast<std::size_t>(n));
        path = target[0] == '/' ? target : FolderOf(path) + "/" + target;
    }
    errno = ELOOP;
    return std::nullopt;
}

// The temporary's name in `folder`. Short whatever the target's name is: a name near
// the system's limit with a suffix added would be refused, and the target not written.
std::string TemporaryPattern(const std::string& folder) {
    return (folder == "/" ? std::string() : folder) + "/.ravur-XXXXXX";
}

} // namespace

// Every way to fail leaves errno telling why, for the callers that give the reason
// (the command line); what the window shows does not depend on it.
bool SafeFileWriter::Open() {
    // An empty name is no file: it is what a path in a folder that cannot be found
    // comes to, and nothing may be written for it, not even a temporary.
    if (path_.empty()) {
        errno = ENOENT;
        return false;
    }
    std::optional<std::string> target = FollowLinks(path_);
    if (!target)
        return false;
    target_ = std::move(*target);

    // An existing target is replaced only where it could be written in place: a file
    // the user may not write stays as it is, and so does anything that is not a
    // regular file (a folder, a named pipe, a device).
    struct stat st {};
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
            return false;
        }
        int probe = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (probe < 0)
            return false;
        ::close(probe);
    } else if (errno != ENOENT) {
        return false;
    }

    std::string pattern = TemporaryPattern(FolderOf(target_));
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // Give the new file the permissions the old one had, or the usual ones of a new
    // file. The old owner is kept where this process may set it (root saving another
    // user's file), else at least the group; failing both, the file belongs to whoever
    // writes it.
    mode_t mode;
    if (exists) {
        if (::fchown(fd, st.st_uid, st.st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0)
            errno = 0;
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
            if (n == 0)
                errno = EIO;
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
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // The first failure is the reason: a write that failed before (errno still as it
    // left it, nothing has run since), the flush, the sync, the close or the rename.
    int error = failed_ ? (errno != 0 ? errno : EIO) : 0;
    if (error == 0 && !(Flush() && ::fsync(fd_) == 0))
        error = errno;
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    fd_ = -1;
    if (error == 0 && ::rename(tempPath_.c_str(), target_.c_str()) == 0)
        return true;
    if (error == 0)
        error = errno;
    ::unlink(tempPath_.c_str());
    errno = error;
    return false;
}

// On failure errno tells why, as SafeFileWriter leaves it.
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
