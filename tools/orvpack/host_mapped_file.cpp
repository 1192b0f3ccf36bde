/*
 * Opens a path read-only, refuses anything but a regular file, and maps the whole file as a
 * private read-only view that lasts until destruction. On any failure ok stays false and error
 * holds the reason; an empty file is ok with a null mapping.
 */
#include "tools/orvpack/host_mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

HostMappedFile::HostMappedFile(const char* path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Only a nonexistent path sets missing; other open errors, such as denied permission,
        // leave it false.
        missing_ = errno == ENOENT;
        error_ = std::strerror(errno);
        return;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error_ = std::strerror(errno);
        ::close(fd);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        error_ =
            S_ISDIR(st.st_mode) ? "is a folder, not a regular file" : "not a regular file (FIFO, device or socket)";
        ::close(fd);
        return;
    }
    size_ = uint64_t(st.st_size);
    if (size_ > 0) {
        if (size_ > SIZE_MAX) {
            error_ = "too large to map";
            ::close(fd);
            return;
        }
        void* p = ::mmap(nullptr, size_t(size_), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            error_ = std::strerror(errno);
            ::close(fd);
            return;
        }
        data_ = p;
    }
    ::close(fd);  // the mapping keeps the file's pages reachable
    ok_ = true;
}

HostMappedFile::~HostMappedFile() {
    // An empty file was never mapped, so data_ is null and nothing is unmapped.
    if (data_) ::munmap(data_, size_t(size_));
}
