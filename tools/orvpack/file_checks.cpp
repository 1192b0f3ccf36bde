/*
 * Examines paths with stat before anything opens them, so an input is known to be a regular file
 * within a size limit. InputFile then opens it without blocking and uses fstat to confirm that the
 * descriptor is still that file. fill copies stat results into the PathInfo that every check
 * reports. readWholeFile chains open, readExactly and a one-byte probe for growth.
 */
#include "tools/orvpack/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const char* kindText(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    // stat follows links, so a symbolic link never reaches here; this line covers any remaining
    // non-regular type.
    return "not a regular file";
}

void fill(const struct stat& st, PathInfo& info) {
    info.kind = S_ISREG(st.st_mode) ? PathKind::regularFile : S_ISDIR(st.st_mode) ? PathKind::folder : PathKind::other;
    // Only regular files carry a size; folders and other kinds report 0.
    info.size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    info.id.device = uint64_t(st.st_dev);
    info.id.inode = uint64_t(st.st_ino);
    // known is set so that same() can match; a default PathInfo never matches anything.
    info.id.known = true;
}

}  // namespace

bool inspectPath(const std::string& path, PathInfo& info, std::string& error) {
    // The reset leaves a missing path as kind missing, size 0 and identity unknown.
    info = PathInfo();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // A missing component, or a non-folder in the middle of the path, counts as absent rather
        // than as a failure. Callers read kind missing.
        if (errno == ENOENT || errno == ENOTDIR) return true;
        error = path + ": " + std::strerror(errno);
        return false;
    }
    fill(st, info);
    return true;
}

std::string sizeText(uint64_t bytes) {
    char text[64];
    // From 1 GiB up, a one-decimal GiB figure is added; for example 1610612736 gives "1610612736
    // bytes (1.5 GiB)".
    if (bytes >= (uint64_t(1) << 30))
        std::snprintf(text, sizeof text, "%llu bytes (%.1f GiB)", static_cast<unsigned long long>(bytes),
                      double(bytes) / double(uint64_t(1) << 30));
    else
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    return text;
}

bool checkInputFile(const std::string& path, uint64_t maxSize, PathInfo& info, std::string& error) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    fill(st, info);
    // info is filled before this test, so the caller still sees what the non-regular path is.
    if (!S_ISREG(st.st_mode)) {
        error = path + ": is " + kindText(st.st_mode) + ", not a regular file";
        return false;
    }
    // A size equal to maxSize is accepted.
    if (info.size > maxSize) {
        error = path + ": is " + sizeText(info.size) + "; at most " + sizeText(maxSize) + " can be used here";
        return false;
    }
    return true;
}

bool checkInputFolder(const std::string& path, PathInfo& info, std::string& error) {
    if (!inspectPath(path, info, error)) return false;
    if (info.kind == PathKind::missing) {
        error = path + ": no such folder";
        return false;
    }
    if (info.kind != PathKind::folder) {
        error = path + ": not a folder";
        return false;
    }
    return true;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool InputFile::open(const std::string& path, uint64_t maxSize, std::string& error) {
    path_ = path;
    PathInfo checked;
    // This check runs before any open, so a FIFO or device is refused without touching it.
    if (!checkInputFile(path, maxSize, checked, error)) return false;
    // O_NONBLOCK: should the path have become a FIFO since the check, the open
    // still returns at once and the fstat below refuses it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    fill(st, info_);
    // The path must still be the same device and inode as in the check above, a regular file, and
    // within maxSize. On refusal the descriptor stays in fd_ and the destructor closes it.
    if (!S_ISREG(st.st_mode) || !info_.id.same(checked.id) || info_.size > maxSize) {
        error = path + ": changed while it was being opened";
        return false;
    }
    int flags = ::fcntl(fd_, F_GETFL);
    // Non-blocking mode is cleared so that later reads wait normally. If F_GETFL fails, the flags
    // are left as they are.
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

long long InputFile::readSome(void* buffer, size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return n;
        // Interrupted reads are retried. Any other failure returns -1, with errno kept for the
        // caller's message.
        if (errno != EINTR) return -1;
    }
}

bool InputFile::readExactly(void* buffer, size_t size, std::string& error) {
    uint8_t* at = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        long long n = readSome(at, size);
        if (n < 0) {
            error = path_ + ": " + std::strerror(errno);
            return false;
        }
        // Reaching the end before size bytes means the file is now shorter than its fstat size.
        if (n == 0) {
            error = path_ + ": ended early (changed while being read?)";
            return false;
        }
        at += n;
        size -= size_t(n);
    }
    return true;
}

bool readWholeFile(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes, std::string& error) {
    InputFile file;
    if (!file.open(path, maxSize, error)) return false;
    // The size comes from fstat on the open file, so it is already within maxSize.
    bytes.resize(size_t(file.size()));
    if (!file.readExactly(bytes.data(), bytes.size(), error)) return false;
    uint8_t extra;
    // After the expected bytes, anything but end of file, whether a byte read or an error, fails
    // the read.
    if (file.readSome(&extra, 1) != 0) {
        error = path + ": grew while being read";
        return false;
    }
    return true;
}
