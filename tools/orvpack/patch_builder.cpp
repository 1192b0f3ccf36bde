/*
 * Builds a patch executable from a stub program and a package folder. The stub is read and
 * checked, the folder becomes sorted entries, each entry is planned as a resource of type 10 named
 * by its entry name, and the image is streamed into a temporary output. The checksum is written
 * last at its planned place. The file is then read back as the patcher would see it, optionally
 * checked for content, and finally committed or signed into place. Faults in the stub, folder,
 * names or content give badInput; faults in reading, writing or read-back give failed.
 */
#include "tools/orvpack/patch_builder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <vector>

#include "package/little_endian.h"
#include "tools/orvpack/authenticode.h"
#include "tools/orvpack/file_checks.h"
#include "tools/orvpack/package_check.h"
#include "tools/orvpack/package_folder.h"
#include "tools/orvpack/patch_file.h"
#include "tools/orvpack/progress_line.h"
#include "tools/orvpack/safe_output.h"
#include "tools/orvpack/stub_image.h"

namespace {

// 1 MiB for each read and write.
constexpr size_t kCopyPiece = 1 << 20;

BuildOutcome refuse(BuildStatus status, const std::string& error) {
    BuildOutcome outcome;
    outcome.status = status;
    outcome.error = error;
    return outcome;
}

class FileSink : public ImageSink {
public:
    explicit FileSink(OutputFile& out) : out_(out) {}
    bool write(const uint8_t* bytes, size_t size) override { return out_.write(bytes, size); }

private:
    OutputFile& out_;
};

// Streams each entry file through one buffer, small enough to stay in the
// processor's cache while the checksum is summed over it, checking that the
// file still has the size the plan was made with.
class FolderEntries : public EntrySource {
public:
    FolderEntries(const std::vector<PackageEntry>& entries, ProgressLine& progress)
        : entries_(entries), progress_(progress), buffer_(kCopyPiece) {}

    // The file is reopened at copy time, so a file that changed after the folder walk is caught
    // twice: by comparing its size with the planned size, and by trying to read one byte past that
    // size.
    bool copyEntry(size_t index, ImageSink& out, std::string& error) override {
        const PackageEntry& entry = entries_[index];
        InputFile file;
        if (!file.open(entry.path, kMaxEntrySize, error)) return false;
        if (file.size() != entry.size) {
            error = entry.path + ": changed size while the patch was being built";
            return false;
        }
        ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
        for (uint64_t left = entry.size; left > 0;) {
            size_t piece = left < kCopyPiece ? size_t(left) : kCopyPiece;
            if (!file.readExactly(buffer_.data(), piece, error)) return false;
            if (!out.write(buffer_.data(), piece)) {
                error = "write failed";
                return false;
            }
            left -= piece;
            // Progress grows by bytes with each piece; the (1, 0) step comes only after the whole
            // entry has passed its trailing-byte check.
            progress_.add(0, piece);
        }
        uint8_t more;
        if (file.readSome(&more, 1) != 0) {
            error = entry.path + ": changed size while the patch was being built";
            return false;
        }
        progress_.add(1, 0);
        return true;
    }

private:
    const std::vector<PackageEntry>& entries_;
    ProgressLine& progress_;
    std::vector<uint8_t> buffer_;
};

// The written file as the patcher will see it: every entry found by its name,
// at the planned place, with the planned size, and nothing else in the package.
bool readBack(const std::string& path, const std::vector<PackageEntry>& entries, const PatchImagePlan& plan,
              std::string& error) {
    // Entries are matched by their exact stored name. Each must have data, the planned size, and
    // the offset sectionAt plus dataOffset at stubResources + i: the stub's own resources come
    // first and the package entries follow in sorted order.
    PatchFile patch;
    if (!patch.open(path, error)) return false;
    std::vector<PatchEntry> found = patch.entries();
    // The count check catches an extra entry, which looking up the planned names alone would miss.
    if (found.size() != entries.size()) {
        error = "the patcher's reader finds " + std::to_string(found.size()) + " entries instead of " +
                std::to_string(entries.size());
        return false;
    }
    std::map<std::string, const PatchEntry*> byName;
    for (const PatchEntry& entry : found) byName[entry.name] = &entry;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto it = byName.find(entries[i].name);
        uint64_t at = plan.sectionAt + plan.section.dataOffset[plan.stubResources + i];
        if (it == byName.end() || !it->second->data || it->second->offset != at ||
            it->second->size != entries[i].size) {
            error = "the patcher's reader does not find " + entries[i].name + " as written";
            return false;
        }
    }
    return true;
}

// Examples: out/p.exe gives out, /p.exe gives /, and p.exe gives the current folder.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Signs `unsigned` into a private folder beside the target and renames the
// signed file over the target.
bool signInto(const std::string& unsignedPath, const std::string& target, const BuildRequest& request,
              const std::vector<PackageEntry>& entries, const PatchImagePlan& plan, std::string& error) {
    // The private folder is created beside the target so that the final rename stays within one
    // file system, where rename replaces the target in a single step.
    std::string pattern = folderOf(target) + "/.orvpack-sign.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        error = "cannot write " + target;
        return false;
    }
    std::string folder = name.data();
    std::string signedPath = folder + "/signed.exe";
    bool ok = signWithAuthenticode(unsignedPath, signedPath, request.certificate, request.key, error);
    // Signing rewrites the file, so the signed copy is checked again for every entry at its
    // planned place.
    if (ok && !readBack(signedPath, entries, plan, error)) {
        error = "after signing, " + error;
        ok = false;
    }
    if (ok && std::rename(signedPath.c_str(), target.c_str()) != 0) {
        error = "cannot write " + target;
        ok = false;
    }
    ::unlink(signedPath.c_str());
    ::rmdir(folder.c_str());
    return ok;
}

}  // namespace

BuildOutcome buildPatch(const BuildRequest& request) {
    std::string error;
    std::vector<uint8_t> stubBytes;
    if (!readWholeFile(request.stub, kMaxStubSize, stubBytes, error))
        return refuse(BuildStatus::badInput, "stub " + error);
    StubLayout stub;
    if (!readStubImage(stubBytes.data(), stubBytes.size(), stub, error) || !isPatcherStub(stub, error))
        return refuse(BuildStatus::badInput, "stub " + request.stub + ": " + error);

    std::vector<PackageEntry> entries;
    if (!collectPackageEntries(request.folder, entries, error)) return refuse(BuildStatus::badInput, error);
    if (entries.empty())
        return refuse(BuildStatus::badInput, request.folder + ": holds no files; a patch needs a package");

    std::vector<FileIdentity> inputs;
    PathInfo info;
    // The stub's identity is added only when the stub can be inspected; if inspection fails, the
    // build goes on.
    if (inspectPath(request.stub, info, error)) inputs.push_back(info.id);
    for (const PackageEntry& entry : entries) inputs.push_back(entry.id);
    for (const std::string* path : {&request.certificate, &request.key}) {
        if (path->empty()) continue;
        // The certificate and the key are optional, and each is limited to 1 MiB.
        if (!checkInputFile(*path, 1 << 20, info, error)) return refuse(BuildStatus::badInput, error);
        inputs.push_back(info.id);
    }
    std::string target;
    if (!resolveOutputFile(request.output, inputs, target, error)) return refuse(BuildStatus::badInput, error);
    // Inside the package folder, the patch would be an entry of every later build.
    if (isInsideFolder(target, request.folder))
        return refuse(BuildStatus::badInput, request.output + ": lies inside the package folder " + request.folder +
                                                 "; every later build would carry it as an entry");

    std::vector<ResourceShape> shapes;
    uint64_t packageBytes = 0;
    for (const PackageEntry& entry : entries) {
        ResourceShape shape;
        shape.type = ResourceKey::fromId(10);
        shape.name = ResourceKey::fromName(entry.name);
        shape.size = entry.size;
        shapes.push_back(shape);
        // Total package size, used by the progress line.
        packageBytes += entry.size;
    }
    PatchImagePlan plan;
    if (!planPatchImage(stubBytes.data(), stub, shapes, plan, error))
        return refuse(BuildStatus::badInput, request.folder + ": " + error);

    OutputFile out;
    if (!out.open(target, error)) return refuse(BuildStatus::failed, error);
    ProgressLine progress("build", entries.size(), packageBytes);
    FileSink sink(out);
    FolderEntries source(entries, progress);
    uint32_t checksum = 0;
    if (!writePatchImage(plan, stubBytes.data(), source, sink, checksum, error)) {
        progress.finish();
        // Sink failures come back as the bare text write failed, which is replaced here by the
        // output file's own description of the error.
        return refuse(BuildStatus::failed, error == "write failed" ? out.writeError() : error);
    }
    progress.finish();
    // The checksum is known only after every byte has passed through, so writePatchImage returns
    // it and it is stored afterwards with writeAt.
    uint8_t field[4];
    storeLe32(field, checksum);
    if (!out.writeAt(plan.checksumAt, field, 4) || !out.flush()) return refuse(BuildStatus::failed, out.writeError());
    // The read-back checks the temporary file, before the output takes the target's name.
    if (!readBack(out.temporaryPath(), entries, plan, error))
        return refuse(BuildStatus::failed, request.output + ": " + error);
    // Content problems count as badInput, and the temporary output is never committed.
    if (request.checkContent) {
        PatchFile built;
        if (!built.open(out.temporaryPath(), error)) return refuse(BuildStatus::failed, request.output + ": " + error);
        std::vector<std::string> problems = checkPackageContent(built);
        if (!problems.empty()) {
            std::string text = request.folder + ": the patcher would refuse or fail on this package:";
            for (const std::string& problem : problems) text += "\n  " + problem;
            return refuse(BuildStatus::badInput, text + "\n(--no-check builds it anyway)");
        }
    }

    // With a certificate, the signed copy takes the target's place and the unsigned temporary is
    // discarded; without one, the temporary is committed as it is.
    if (!request.certificate.empty()) {
        if (!signInto(out.temporaryPath(), target, request, entries, plan, error))
            return refuse(BuildStatus::failed, request.output + ": " + error);
        out.discard();
    } else if (!out.commit(error)) {
        return refuse(BuildStatus::failed, error);
    }
    BuildOutcome outcome;
    outcome.status = BuildStatus::built;
    outcome.entries = entries.size();
    PathInfo written;
    // If the written file cannot be inspected, the outcome keeps its default size.
    if (inspectPath(target, written, error)) outcome.size = written.size;
    return outcome;
}
