/*
 * Writes outputs so a target only ever appears complete. OutputFile writes to a hidden temporary
 * file beside the target, buffering up to 1 MiB, and commit closes it and renames it over the
 * target; discard or the destructor removes it otherwise. OutputFolder does the same for a folder,
 * exchanging a non-empty existing folder when replacing is allowed. resolveOutputFile and
 * isInsideFolder check a target against the inputs before anything is written. After a write
 * fails, errno_ stays set and every later write, flush and commit fails.
 */
#include "tools/orvpack/safe_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr size_t kBufferSize = 1 << 20;

std::string folderOf(const std::string& path) {
    // Examples: "a" gives ".", "/a" gives "/", and "x/y/a" gives "x/y".
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The modes a plain create would give under the process's umask.
mode_t permissionsFor(mode_t wanted) {
    // The umask can only be read by setting it, so it is set to 0 and restored at once. For
    // example, 0666 under 022 gives 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return wanted & ~mask;
}

// Absolute path with links resolved as far as the path exists.
fs::path canonicalOf(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    // On any error, the path is returned as given.
    return ec ? fs::path(path) : p;
}

// Every component of outer must match inner from the start, skipping empty components left by a
// trailing slash. Equal paths count as inside; "/a/b" is inside "/a", but "/ab" is not.
bool inside(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

}  // namespace

bool isInsideFolder(const std::string& path, const std::string& folder) {
    return inside(canonicalOf(path), canonicalOf(folder));
}

bool resolveOutputFile(const std::string& target, const std::vector<FileIdentity>& inputs, std::string& resolved,
                       std::string& error) {
    resolved = target;
    struct stat st;
    // A symbolic link is followed to its real file, which all later checks use, so the rename
    // replaces that file and leaves the link in place.
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (!::realpath(target.c_str(), real)) {
            error = target + ": a symbolic link to nothing";
            return false;
        }
        resolved = real;
    }
    PathInfo info;
    if (!inspectPath(resolved, info, error)) return false;
    if (info.kind == PathKind::folder) {
        error = target + ": is a folder; give the output file's name";
        return false;
    }
    if (info.kind == PathKind::other) {
        error = target + ": is not a regular file; the output is written beside it and renamed over it";
        return false;
    }
    // Comparing file identities also catches an input reached through another name or a hard link.
    for (const FileIdentity& input : inputs)
        if (info.id.same(input)) {
            error = target + ": is one of the inputs; writing it would destroy what is being read";
            return false;
        }
    PathInfo parent;
    if (!inspectPath(folderOf(resolved), parent, error)) return false;
    if (parent.kind != PathKind::folder) {
        error = target + ": the folder " + folderOf(resolved) + " does not exist";
        return false;
    }
    return true;
}

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::open(const std::string& target, std::string& error) {
    target_ = target;
    // The temporary lies in the target's own folder, so the final rename stays on one filesystem.
    std::string pattern = folderOf(target) + "/." + baseName(target) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    temporary_ = name.data();
    ::fchmod(fd_, permissionsFor(0666));
    buffer_.reserve(kBufferSize);
    return true;
}

std::string OutputFile::writeError() const {
    return "cannot write " + target_ + ": " + (errno_ ? std::strerror(errno_) : "write failed");
}

// Retries after EINTR and continues after partial writes; a write that returns 0 is recorded as
// ENOSPC.
bool OutputFile::send(const uint8_t* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd_, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            errno_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

bool OutputFile::flush() {
    if (fd_ < 0 || errno_) return false;
    bool ok = send(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool OutputFile::write(const void* bytes, size_t size) {
    if (fd_ < 0 || errno_) return false;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // position_ counts every byte accepted, including bytes still in the buffer.
    position_ += size;
    // The buffer is flushed first when this piece would overfill it, and pieces of at least 1 MiB
    // bypass the buffer. For example, with 1000 bytes buffered, a 1 MiB write flushes those 1000
    // bytes and then sends the piece directly.
    if (buffer_.size() + size > kBufferSize && !flush()) return false;
    if (size >= kBufferSize) return send(p, size);
    buffer_.insert(buffer_.end(), p, p + size);
    return true;
}

bool OutputFile::writeZeros(uint64_t count) {
    static const uint8_t zeros[4096] = {};
    while (count > 0) {
        size_t piece = count < sizeof zeros ? size_t(count) : sizeof zeros;
        if (!write(zeros, piece)) return false;
        count -= piece;
    }
    return true;
}

bool OutputFile::writeAt(uint64_t offset, const void* bytes, size_t size) {
    // Buffered bytes are written first so they reach the file before the overwrite. pwrite does
    // not move the file offset, so later writes still append at the end.
    if (!flush()) return false;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        ssize_t n = ::pwrite(fd_, p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            errno_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        p += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

bool OutputFile::commit(std::string& error) {
    bool ok = flush();
    // close can report a write error that was held back, but it is recorded only when nothing
    // failed earlier.
    if (fd_ >= 0 && ::close(fd_) != 0 && ok) {
        errno_ = errno;
        ok = false;
    }
    fd_ = -1;
    if (!ok) {
        error = writeError();
        discard();
        return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = "cannot write " + target_ + ": " + std::strerror(errno);
        discard();
        return false;
    }
    // Clearing the name keeps discard from unlinking it after the rename.
    temporary_.clear();
    return true;
}

void OutputFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

OutputFolder::~OutputFolder() {
    if (!temporary_.empty()) {
        std::error_code ec;
        fs::remove_all(temporary_, ec);
    }
}

bool OutputFolder::open(const std::string& target, bool replace, const std::vector<std::string>& inputs,
                        std::string& error) {
    std::string trimmed = target;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    target_ = trimmed;
    replace_ = replace;
    fs::path wanted = canonicalOf(trimmed);
    for (const std::string& input : inputs) {
        fs::path in = canonicalOf(input);
        // The check runs both ways: the output may not lie inside an input, and it may not contain
        // one.
        if (inside(wanted, in) || inside(in, wanted)) {
            error = target + ": the output folder may neither be nor hold nor lie inside the input " + input;
            return false;
        }
    }
    PathInfo info;
    if (!inspectPath(trimmed, info, error)) return false;
    if (info.kind == PathKind::regularFile || info.kind == PathKind::other) {
        error = target + ": exists and is not a folder";
        return false;
    }
    if (info.kind == PathKind::folder && !replace) {
        std::error_code ec;
        // A folder whose contents cannot be read counts as not empty.
        if (!fs::is_empty(trimmed, ec) || ec) {
            error = target + ": exists and is not empty (--force replaces it)";
            return false;
        }
    }
    PathInfo parent;
    if (!inspectPath(folderOf(trimmed), parent, error)) return false;
    if (parent.kind != PathKind::folder) {
        error = target + ": the folder " + folderOf(trimmed) + " does not exist";
        return false;
    }
    std::string pattern = folderOf(trimmed) + "/." + baseName(trimmed) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        writeFailed_ = true;
        return false;
    }
    temporary_ = name.data();
    ::chmod(temporary_.c_str(), permissionsFor(0777));
    return true;
}

bool OutputFolder::commit(std::string& error) {
    // An empty folder is replaced by rename itself; a full one is swapped out
    // first and removed once the new folder is in place.
    if (::rename(temporary_.c_str(), target_.c_str()) == 0) {
        temporary_.clear();
        return true;
    }
    if ((errno != ENOTEMPTY && errno != EEXIST) || !replace_) {
        error = "cannot write " + target_ + ": " + std::strerror(errno);
        return false;
    }
    // RENAME_EXCHANGE swaps the two folders in one step, so the target name always names a
    // complete folder. Afterwards, temporary_ names the old one.
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
        error = "cannot replace " + target_ + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    fs::remove_all(temporary_, ec);  // now the old folder
    temporary_.clear();
    return true;
}

bool writeFileBytes(const std::string& path, const uint8_t* bytes, size_t size, std::string& error) {
    std::error_code ec;
    // Missing parent folders are created; a failure here is ignored and shows up as fopen failing.
    fs::create_directories(fs::path(path).parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    // A size of 0 skips fwrite, so bytes may then be null.
    bool ok = f && (size == 0 || std::fwrite(bytes, 1, size, f) == size);
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
    return ok;
}

bool writeSmallFile(const std::string& path, const std::string& text, std::string& error) {
    return writeFileBytes(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
}
