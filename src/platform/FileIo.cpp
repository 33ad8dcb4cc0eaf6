#include "platform/FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::~InputFile() {
    Close();
}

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
        errorNumber_ = errno;
        error_ = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        errorNumber_ = errno;
        error_ = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errorNumber_ = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
        error_ = KindOfNonRegular(st.st_mode);
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    length_ = static_cast<std::uint64_t>(st.st_size);
    error_.clear();
    errorNumber_ = 0;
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

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write to `path` reaches: symbolic links followed, however many, to the
// first name that is not a link (which need not exist yet). Nothing when a link may not
// be followed, when the links go round in circles or cannot be read; errno then tells
// which.
std::optional<std::string> FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        if (!MayFollowLink(path))
            return std::nullopt;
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

// Temporaries are named ".ravur-PID-XXXXXX": short whatever the target's name is (a
// name near the system's limit with a suffix added would be refused), and telling
// which process made them.
constexpr std::string_view kTemporaryPrefix = ".ravur-";

std::string TemporaryName() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without the system's randomness a clock reading does: the name need only
        // differ from the ones there, and the creation checks that.
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::uint64_t bits = static_cast<std::uint64_t>(now.tv_nsec) ^
                             (static_cast<std::uint64_t>(now.tv_sec) << 20);
        for (unsigned char& r : random) {
            r = static_cast<unsigned char>(bits);
            bits >>= 8;
        }
    }
    std::string name(kTemporaryPrefix);
    name += std::to_string(::getpid());
    name += '-';
    for (unsigned char r : random)
        name += kLetters[r % (sizeof kLetters - 1)];
    return name;
}

// The process a temporary's name tells, or 0 for a name that is no temporary of ours.
pid_t TemporaryOwner(std::string_view name) {
    if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix)
        return 0;
    name.remove_prefix(kTemporaryPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 6)
        return 0;
    long pid = 0;
    for (char c : name.substr(0, dash)) {
        if (c < '0' || c > '9' || pid > 1'000'000'000)
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return static_cast<pid_t>(pid);
}

// Removes the temporaries that saves into the folder left when they were killed: those
// whose process no longer runs. One of a process that still runs may be a save under
// way.
void RemoveLeftTemporaries(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    const int saved = errno;
    std::vector<std::string> left;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = TemporaryOwner(entry->d_name);
        if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            left.emplace_back(entry->d_name);
    }
    for (const std::string& name : left) {
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(folder, name.c_str(), 0);
    }
    ::closedir(dir);
    errno = saved;
}

} // namespace

bool MayFollowLink(const std::string& link) {
    struct stat st {};
    if (::lstat(link.c_str(), &st) != 0)
        return false;
    if (!S_ISLNK(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    const uid_t me = ::geteuid();
    if (st.st_uid == me || st.st_uid == 0)
        return true;
    // Another user's link is the user's own choice only where no one else could have
    // put it: in a folder of the user's that only the user may write.
    struct stat folder {};
    if (::stat(FolderOf(link).c_str(), &folder) == 0 && folder.st_uid == me &&
        (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;
    errno = EACCES;
    return false;
}

SafeFileWriter::SafeFileWriter(std::string path, Target target)
    : path_(std::move(path)), mode_(target) {}

SafeFileWriter::~SafeFileWriter() {
    Discard();
}

void SafeFileWriter::Discard() {
    const int saved = errno;
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlinkat(folder_, tempName_.c_str(), 0);
        fd_ = -1;
    }
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = -1;
    errno = saved;
}

// Every way to fail leaves errno telling why, for the callers that give the reason;
// a refused link or target is EACCES, like a file that cannot be created.
bool SafeFileWriter::Open() {
    Discard();
    // An empty name is no file: it is what a path in a folder that cannot be found
    // comes to, and nothing may be written for it, not even a temporary.
    if (path_.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string target = path_;
    if (mode_ == Target::Replace) {
        std::optional<std::string> followed = FollowLinks(path_);
        if (!followed)
            return false;
        target = std::move(*followed);
    }
    // Made and renamed in the target's folder by its descriptor: only the limit on a
    // name applies to the temporary's, not the one on a whole path.
    name_ = NameOf(target);
    const int folder =
        ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (folder < 0)
        return false;
    folder_ = folder;
    if (name_.empty() || name_ == "." || name_ == "..") {
        Discard();
        errno = EISDIR;
        return false;
    }

    // An existing target is replaced only where it could be written in place: a file
    // the user may not write stays as it is, and so does anything that is not a
    // regular file (a folder, a named pipe, a device). A new file takes no name that
    // is there already, not even a link's.
    struct stat st {};
    const bool exists = ::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists) {
        if (mode_ == Target::CreateNew) {
            Discard();
            errno = EEXIST;
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            Discard();
            errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
            return false;
        }
        const int probe = ::openat(folder_, name_.c_str(),
                                   O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
        if (probe < 0) {
            Discard();
            return false;
        }
        ::close(probe);
    } else if (errno != ENOENT) {
        Discard();
        return false;
    }

    RemoveLeftTemporaries(folder_);
    // Close-on-exec, never through a link, and only a name not yet taken. A new file
    // gets the usual permissions of a new file (the kernel applies the user's mask);
    // one that replaces a file begins private and takes the old one's permissions.
    const mode_t createMode = exists ? 0600 : 0666;
    int fd = -1;
    std::string tempName;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName = TemporaryName();
        fd = ::openat(folder_, tempName.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, createMode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        Discard();
        return false;
    }
    if (exists) {
        // The old owner is kept where this process may set it (root saving another
        // user's file), else at least the group; failing both, the file belongs to
        // whoever writes it.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        ::fchmod(fd, st.st_mode & 07777);
    }
    fd_ = fd;
    tempName_ = std::move(tempName);
    failed_ = false;
    used_ = 0;
    written_ = 0;
    writtenOut_ = 0;
    buffer_.resize(1 << 16);
    errno = 0;
    return true;
}

// A large file is handed to the disk while it is still being written, this much at a
// time: the sync at the end then waits for the last part only, not for all of it.
constexpr std::uint64_t kWriteOutBytes = 8u << 20;

bool SafeFileWriter::WriteOut(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd_, data + done, size - done);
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
    written_ += done;
#if defined(__linux__)
    if (!failed_ && written_ - writtenOut_ >= kWriteOutBytes) {
        // Only starts the writing; a file system that cannot is left to the sync.
        ::sync_file_range(fd_, static_cast<off_t>(writtenOut_),
                          static_cast<off_t>(written_ - writtenOut_), SYNC_FILE_RANGE_WRITE);
        writtenOut_ = written_;
    }
#endif
    return !failed_;
}

bool SafeFileWriter::Flush() {
    if (used_ > 0)
        WriteOut(buffer_.data(), used_);
    used_ = 0;
    return !failed_;
}

void SafeFileWriter::Write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_)
        return;
    const char* p = static_cast<const char*>(data);
    if (size >= buffer_.size()) {
        // Large pieces go out as they are, without a copy.
        if (Flush())
            WriteOut(p, size);
        return;
    }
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

namespace {

// Puts the temporary in place of the target; a new file never replaces a name that
// appeared meanwhile.
int PutInPlace(int folder, const std::string& from, const std::string& to,
               SafeFileWriter::Target mode) {
    if (mode == SafeFileWriter::Target::Replace)
        return ::renameat(folder, from.c_str(), folder, to.c_str());
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system that cannot rename without replacing: a second name, then the
    // temporary's removed.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0)
        return -1;
    ::unlinkat(folder, from.c_str(), 0);
    return 0;
}

} // namespace

void SafeFileWriter::Reserve(std::uint64_t bytes) {
    if (fd_ < 0 || bytes == 0 || written_ != 0)
        return;
    // Never beyond a limit of the file's size the process runs under: where a write
    // would only fail at the limit, reaching it here would end the process at once.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        bytes > limit.rlim_cur)
        return;
    // The system's own call, which says where it cannot (the C library's would write
    // zeros instead, as long as the writes themselves). A failure leaves the file as
    // it was, or with part of the room: either way the writes go on as without it.
    const int saved = errno;
    if (::fallocate(fd_, 0, 0, static_cast<off_t>(bytes)) == 0)
        reserved_ = bytes;
    else
        ::ftruncate(fd_, 0);
    errno = saved;
}

bool SafeFileWriter::Commit() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // The first failure is the reason: a write that failed before (errno still as it
    // left it, nothing has run since), the flush, the sync, the close or the rename.
    int error = failed_ ? (errno != 0 ? errno : EIO) : 0;
    if (error == 0 && !Flush())
        error = errno;
    // Room reserved beyond what was written is no part of the file.
    if (error == 0 && reserved_ > written_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd_) != 0)
        error = errno;
    if (::close(fd_) != 0 && error == 0)
        error = errno;
    fd_ = -1;
    if (error == 0 && PutInPlace(folder_, tempName_, name_, mode_) == 0) {
        // The rename itself lasts only once the folder is on the disk.
        ::fsync(folder_);
        ::close(folder_);
        folder_ = -1;
        errno = 0;
        return true;
    }
    if (error == 0)
        error = errno;
    ::unlinkat(folder_, tempName_.c_str(), 0);
    ::close(folder_);
    folder_ = -1;
    errno = error;
    return false;
}

bool WriteFileSafely(const std::string& path, std::string_view data, bool* created,
                     SafeFileWriter::Target target) {
    SafeFileWriter writer(path, target);
    bool opened = writer.Open();
    if (created)
        *created = opened;
    if (!opened)
        return false;
    writer.Write(data);
    return writer.Commit();
}
