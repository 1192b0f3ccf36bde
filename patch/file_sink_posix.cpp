#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "patch/file_sink.h"

bool FileSink::open(const char* path) {
    close();
    int fd;
    do fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    handle_ = fd;
    return true;
}

bool FileSink::write(const uint8_t* bytes, size_t size) {
    if (handle_ == -1) return false;
    ssize_t done;
    do done = ::write(int(handle_), bytes, size);
    while (done < 0 && errno == EINTR);
    // A regular file takes the whole block unless space or a limit ran out.
    return done >= 0 && size_t(done) == size;
}

bool FileSink::finish() {
    if (handle_ == -1) return false;
    int fd = int(handle_);
    handle_ = -1;
    return ::close(fd) == 0;  // not retried: after EINTR the descriptor is gone
}
