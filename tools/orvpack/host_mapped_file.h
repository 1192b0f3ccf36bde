#pragma once
// A whole file mapped read-only on the host (POSIX). Empty files map to an
// empty range; `ok` is false when the file cannot be opened, read or mapped.
#include <cstddef>
#include <cstdint>
#include <string>

#include "package/delta_format.h"

class HostMappedFile {
public:
    explicit HostMappedFile(const char* path);
    ~HostMappedFile();
    HostMappedFile(const HostMappedFile&) = delete;
    HostMappedFile& operator=(const HostMappedFile&) = delete;

    bool ok() const { return ok_; }
    bool missing() const { return missing_; }  // no such file
    uint64_t size() const { return size_; }
    ByteRange range() const { return ByteRange{static_cast<const uint8_t*>(data_), size_t(size_)}; }
    const std::string& error() const { return error_; }

private:
    void* data_ = nullptr;
    uint64_t size_ = 0;
    bool ok_ = false;
    bool missing_ = false;
    std::string error_;
};
