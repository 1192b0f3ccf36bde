/*
 * Sorts a system error code from a failed write into a WriteCause. A folder that has the file's
 * name wins over any code. Known codes map to fixed causes, and any other code counts as a full
 * disk only when the write came up short.
 */
#include "ui/write_cause.h"

namespace {

// The system's codes, as numbers: this file builds without its headers.
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kWriteProtect = 19;
constexpr uint32_t kSharingViolation = 32;
constexpr uint32_t kLockViolation = 33;
constexpr uint32_t kHandleDiskFull = 39;
constexpr uint32_t kFileExists = 80;
constexpr uint32_t kDiskFull = 112;
constexpr uint32_t kAlreadyExists = 183;
constexpr uint32_t kDirectory = 267;
constexpr uint32_t kUserMappedFile = 1224;

}  // namespace

WriteCause classifyWriteError(uint32_t error, bool isFolder, bool shortWrite) {
    if (isFolder) return WriteCause::inTheWay;
    switch (error) {
        case kDiskFull:
        case kHandleDiskFull: return WriteCause::diskFull;
        case kSharingViolation:
        case kLockViolation:
        case kUserMappedFile: return WriteCause::inUse;
        case kAccessDenied:
        case kWriteProtect: return WriteCause::readOnly;
        case kFileExists:
        case kAlreadyExists:
        case kDirectory:
        case kPathNotFound: return WriteCause::inTheWay;  // a file where a folder must go
        // A short write with an unrecognized code, such as 0, is read as a full disk.
        default: return shortWrite ? WriteCause::diskFull : WriteCause::unknown;
    }
}
