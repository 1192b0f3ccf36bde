/*
 * Lists every regular file under a folder by a recursive walk that follows symbolic links. Walker
 * keeps a stack of the identities of the folders currently open, to catch links that loop back. It
 * reads a folder's names in full, closes it, sorts the names and visits each child; a folder child
 * recurses. walkFolder trims the root path, runs the walk and sorts the whole result by relative
 * path.
 */
#include "tools/orvpack/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

class Walker {
public:
    Walker(std::vector<FolderFile>& files, std::string& error) : files_(files), error_(error) {}

    bool walk(const std::string& path, const std::string& relative, const FileIdentity& id) {
        // Only the folders on the current path from the root are compared, so a folder reached
        // twice through unrelated links is walked twice rather than refused.
        for (const FileIdentity& open : ancestors_)
            if (open.same(id)) {
                error_ = path + ": a symbolic link leads back into a folder that holds it (a loop)";
                return false;
            }
        std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
        if (!dir) {
            error_ = path + ": cannot read the folder: " + std::strerror(errno);
            return false;
        }
        std::vector<std::string> names;
        // readdir returns null both at the end and on an error, so clearing errno first is what
        // tells the two apart.
        errno = 0;
        while (struct dirent* entry = ::readdir(dir.get())) {
            if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
            names.push_back(entry->d_name);
        }
        if (errno) {
            error_ = path + ": cannot read the folder: " + std::strerror(errno);
            return false;
        }
        // The handle is closed before recursing, so open folder handles do not pile up with depth.
        dir.reset();
        std::sort(names.begin(), names.end());
        ancestors_.push_back(id);
        for (const std::string& name : names) {
            std::string childPath = path + "/" + name;
            std::string childRelative = relative.empty() ? name : relative + "/" + name;
            if (!visit(childPath, childRelative)) return false;
        }
        ancestors_.pop_back();
        return true;
    }

private:
    bool visit(const std::string& path, const std::string& relative) {
        struct stat st;
        // stat follows links, so a failure on a dangling link is told apart with lstat.
        if (::stat(path.c_str(), &st) != 0) {
            struct stat link;
            if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
                error_ = path + ": a symbolic link to nothing";
            else
                error_ = path + ": " + std::strerror(errno);
            return false;
        }
        FileIdentity id;
        id.device = uint64_t(st.st_dev);
        id.inode = uint64_t(st.st_ino);
        id.known = true;
        if (S_ISDIR(st.st_mode)) return walk(path, relative, id);
        if (!S_ISREG(st.st_mode)) {
            error_ = path + ": not a regular file (FIFO, device or socket)";
            return false;
        }
        FolderFile file;
        file.relative = relative;
        file.path = path;
        file.size = uint64_t(st.st_size);
        file.id = id;
        files_.push_back(std::move(file));
        return true;
    }

    std::vector<FolderFile>& files_;
    std::string& error_;
    std::vector<FileIdentity> ancestors_;
};

}  // namespace

bool walkFolder(const std::string& folder, std::vector<FolderFile>& files, std::string& error) {
    files.clear();
    PathInfo info;
    if (!checkInputFolder(folder, info, error)) return false;
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    Walker walker(files, error);
    if (!walker.walk(root, "", info.id)) return false;
    // The per-folder order is not byte order of the full relative paths. For example, the child
    // "a" sorts before "a.txt", yet "a.txt" < "a/x" because '.' is below '/', so the final sort is
    // needed.
    std::sort(files.begin(), files.end(),
              [](const FolderFile& a, const FolderFile& b) { return a.relative < b.relative; });
    return true;
}
