/*
 * Writes the package files of a planned diff and records a CRC32 for every file of every version.
 * For each planned file, DiffJobs::run maps the file's copy in each version in turn and writes per
 * step a delta (the 25-byte form when the bytes match), a one-byte removal, and finally the whole
 * file when the plan asks. writeDiffFiles runs these jobs on a thread pool, largest first, with a
 * MemoryGate keeping the mapped bytes of running jobs under a budget; workers keep their own
 * counts, merged under a mutex, and the first failure stops the rest.
 */
#include "tools/orvpack/diff_writer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "package/delta_format.h"
#include "patch/byte_sum.h"
#include "tools/orvpack/delta_encoder.h"
#include "tools/orvpack/host_mapped_file.h"
#include "tools/orvpack/progress_line.h"
#include "tools/orvpack/version_text.h"
#include "verify/crc32.h"

namespace fs = std::filesystem;

namespace {

// A file of the package folder written through one large buffer.
class PackageFileOutput : public ByteOutput {
public:
    // Errors creating the folders are ignored here: they surface as a null file_, which makes
    // every write and close fail.
    explicit PackageFileOutput(const std::string& path) : path_(path) {
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        file_ = std::fopen(path.c_str(), "wb");
        if (file_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    }
    ~PackageFileOutput() override {
        if (file_) std::fclose(file_);
    }
    bool write(const uint8_t* bytes, size_t size) override {
        written_ += size;
        if (size == 0) return file_ != nullptr;  // an empty file's view has no bytes to point at
        return file_ && std::fwrite(bytes, 1, size, file_) == size;
    }
    // ferror reports any earlier failed buffered write and fclose's result the final flush; the
    // destructor closes a file not closed here, without a result.
    bool close(std::string& error) {
        bool ok = file_ && !std::ferror(file_);
        if (file_ && std::fclose(file_) != 0) ok = false;
        file_ = nullptr;
        if (!ok) error = "cannot write " + path_ + ": " + std::strerror(errno);
        return ok;
    }
    uint64_t written() const { return written_; }

private:
    std::string path_;
    FILE* file_ = nullptr;
    uint64_t written_ = 0;
};

// run holds at most the previous and current version's file, so the cost is the largest size sum
// of two neighbouring versions, an absent file counting 0. Example: sizes 10, absent, 30 give 10 +
// 0, 0 + 30 and 30 + 0, so 30.
uint64_t jobCost(const std::vector<VersionFolder>& folders, const PlannedFile& file) {
    uint64_t cost = 0;
    for (size_t i = 0; i < folders.size(); ++i) {
        uint64_t here = file.at[i] >= 0 ? folders[i].files[size_t(file.at[i])].size : 0;
        uint64_t next =
            i + 1 < folders.size() && file.at[i + 1] >= 0 ? folders[i + 1].files[size_t(file.at[i + 1])].size : 0;
        cost = std::max(cost, here + next);
    }
    return cost;
}

// Lets a job start while the running ones stay within the budget; the
// first job always starts, whatever its size.
class MemoryGate {
public:
    explicit MemoryGate(uint64_t budget) : budget_(budget) {}
    // Waits until nothing runs or the job fits in what is left; a job larger than the whole budget
    // still runs, but only alone.
    void enter(uint64_t cost) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return running_ == 0 || running_ + cost <= budget_; });
        running_ += cost;
    }
    // Every waiter is woken, since the freed bytes may let several smaller jobs start.
    void leave(uint64_t cost) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ -= cost;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t budget_;
    uint64_t running_ = 0;
};

class DiffJobs {
public:
    DiffJobs(const std::vector<VersionFolder>& folders, const std::string& out, DiffWriteResult& result,
             ProgressLine& progress)
        : folders_(folders), out_(out), result_(result), progress_(progress) {}

    // One path through every version.
    // `beyondFormat` tells a file no package can carry from other failures.
    bool run(const PlannedFile& file, DiffCounts& counts, std::string& error, bool& beyondFormat) {
        const size_t n = folders_.size();
        std::unique_ptr<HostMappedFile> previous;
        uint64_t bytes = 0;
        for (size_t i = 0; i < n; ++i) {
            std::unique_ptr<HostMappedFile> current;
            if (file.at[i] >= 0) {
                const FolderFile& f = folders_[i].files[size_t(file.at[i])];
                current.reset(new HostMappedFile(f.path.c_str()));
                if (!current->ok()) {
                    error = "cannot read " + f.path + ": " + current->error();
                    return false;
                }
                ByteRange r = current->range();
                result_.crc[i][size_t(file.at[i])] = crc32Update(0, r.bytes, r.size);
                bytes += r.size;
            }
            if (i > 0 && file.step[i - 1] == StepAction::delta &&
                !writeDelta(file, i - 1, *previous, *current, counts, error, beyondFormat))
                return false;
            if (i > 0 && file.step[i - 1] == StepAction::removal && !writeRemoval(file, i - 1, counts, error))
                return false;
            // Moving current into previous destroys the older mapping, so at most two are held, as
            // jobCost assumes.
            previous = std::move(current);
        }
        if (file.whole && !writeWhole(file, *previous, counts, error, beyondFormat)) return false;
        // One file and its bytes in every version, matching the totals writeDiffFiles gave the
        // progress line.
        progress_.add(1, bytes);
        return true;
    }

private:
    // An entry is named by the step's two versions and a relative path: the new version's name for
    // a delta, the old one's for a removal.
    std::string deltaPath(size_t step, const FolderFile& named) const {
        return out_ + "/" + deltaEntryPath(folders_[step].version, folders_[step + 1].version, named.relative);
    }

    bool writeDelta(const PlannedFile& file, size_t step, const HostMappedFile& oldFile, const HostMappedFile& newFile,
                    DiffCounts& counts, std::string& error, bool& beyondFormat) {
        const FolderFile& named = folders_[step + 1].files[size_t(file.at[step + 1])];
        ByteRange oldBytes = oldFile.range(), newBytes = newFile.range();
        bool same = oldBytes.size == newBytes.size &&
                    (oldBytes.size == 0 || std::memcmp(oldBytes.bytes, newBytes.bytes, oldBytes.size) == 0);
        if (oldBytes.size > size_t(kDeltaMaxFileSize) || newBytes.size > size_t(kDeltaMaxFileSize)) {
            // Sizes in a delta are 31-bit: an unchanged file this large stays
            // where it is, listed in the checksum lists; a changed one cannot be patched.
            if (same) {
                counts.keptInPlace += 1;
                return true;
            }
            beyondFormat = true;
            error = named.path + ": changed between " + versionText(folders_[step].version) + " and " +
                    versionText(folders_[step + 1].version) +
                    ", and is 2 GiB or more in one of them; a delta cannot describe it and a package cannot carry "
                    "it whole";
            return false;
        }
        PackageFileOutput out(deltaPath(step, named));
        bool ok;
        // Two empty files count as unchanged but take the encoder's path with an empty old file.
        if (same && oldBytes.size > 0) {
            std::string delta = unchangedDelta(uint32_t(newBytes.size), byteSum(newBytes.bytes, newBytes.size));
            ok = out.write(reinterpret_cast<const uint8_t*>(delta.data()), delta.size());
        } else {
            // An empty old file is what the patcher sees as no file: kind 0.
            ok = encodeDelta(oldBytes, oldBytes.size > 0, newBytes, out) == EncodeResult::ok;
        }
        // The file is closed before ok is checked, so a close error sets the message first.
        if (!out.close(error)) return false;
        if (!ok) {
            error = "cannot write " + deltaPath(step, named);
            return false;
        }
        (same ? counts.unchanged : counts.changed) += 1;
        counts.deltaBytes += out.written();
        return true;
    }

    bool writeRemoval(const PlannedFile& file, size_t step, DiffCounts& counts, std::string& error) {
        const FolderFile& named = folders_[step].files[size_t(file.at[step])];
        PackageFileOutput out(deltaPath(step, named));
        const uint8_t kind = DeltaKindRemove;
        bool ok = out.write(&kind, 1);
        if (!out.close(error)) return false;
        // A failed write with a clean close returns with error empty; writeDiffFiles then supplies
        // a general message.
        if (!ok) return false;
        counts.removed += 1;
        counts.deltaBytes += 1;
        return true;
    }

    bool writeWhole(const PlannedFile& file, const HostMappedFile& last, DiffCounts& counts, std::string& error,
                    bool& beyondFormat) {
        const FolderFile& named = folders_.back().files[size_t(file.at.back())];
        ByteRange r = last.range();
        if (r.size > size_t(kDeltaMaxFileSize)) {
            beyondFormat = true;
            error = named.path + ": new in " + versionText(folders_.back().version) +
                    " and 2 GiB or more; a package cannot carry it whole";
            return false;
        }
        PackageFileOutput out(out_ + "/" + wholeEntryPath(named.relative));
        bool ok = out.write(r.bytes, r.size);
        if (!out.close(error)) return false;
        if (!ok) return false;
        counts.whole += 1;
        counts.wholeBytes += r.size;
        return true;
    }

    const std::vector<VersionFolder>& folders_;
    std::string out_;
    DiffWriteResult& result_;
    ProgressLine& progress_;
};

void addCounts(DiffCounts& into, const DiffCounts& from) {
    into.unchanged += from.unchanged;
    into.keptInPlace += from.keptInPlace;
    into.changed += from.changed;
    into.removed += from.removed;
    into.whole += from.whole;
    into.deltaBytes += from.deltaBytes;
    into.wholeBytes += from.wholeBytes;
}

}  // namespace

// One pair copying all size bytes from old offset 0 with no literal run: kind byte and six 4-byte
// fields, 1 + 6 * 4 = 25. For size 1000 the three size fields hold 1000, copyOffset and addCount
// 0.
std::string unchangedDelta(uint32_t size, int32_t byteSum) {
    uint8_t bytes[25];
    bytes[0] = DeltaKindBuildFromOld;
    storeDeltaField(bytes + 1, int32_t(size));  // newSize
    storeDeltaField(bytes + 5, int32_t(size));  // oldSize
    storeDeltaField(bytes + 9, int32_t(size));  // copyCount
    storeDeltaField(bytes + 13, 0);             // copyOffset
    storeDeltaField(bytes + 17, 0);             // addCount
    storeDeltaField(bytes + 21, byteSum);       // checksum
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// One line per file in folder order: '+' for an empty file, the name with '/' turned into '\', a
// space, the CRC as 8 lowercase hex digits and CRLF. Example: an empty "data/a b.txt" with CRC 0
// gives +"data\a b.txt" 00000000.
std::string checksumListText(const std::vector<FolderFile>& files, const std::vector<uint32_t>& crc) {
    std::string text;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].size == 0) text += '+';
        // Quoted only when the plain form would be misread: a space ends
        // a plain name, a "+" first marks the line optional.
        const std::string& name = files[i].relative;
        bool quoted = name.find(' ') != std::string::npos || name[0] == '+';
        if (quoted) text += '"';
        for (char c : name) text += c == '/' ? '\\' : c;
        if (quoted) text += '"';
        char value[16];
        std::snprintf(value, sizeof value, " %08x\r\n", crc[i]);
        text += value;
    }
    return text;
}

// Every crc entry starts at 0 and is filled by its file's job. Jobs are ordered by cost, largest
// first; stable_sort keeps plan order among equal costs, so the order is the same on every run.
bool writeDiffFiles(const std::vector<VersionFolder>& folders, const DiffPlan& plan, const std::string& packageFolder,
                    unsigned threads, DiffWriteResult& result, std::string& error) {
    result = DiffWriteResult();
    for (const VersionFolder& folder : folders) result.crc.emplace_back(folder.files.size(), 0);

    std::vector<size_t> order(plan.files.size());
    std::vector<uint64_t> cost(plan.files.size());
    uint64_t largest = 0, totalBytes = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
        cost[i] = jobCost(folders, plan.files[i]);
        largest = std::max(largest, cost[i]);
        for (size_t f = 0; f < folders.size(); ++f)
            if (plan.files[i].at[f] >= 0) totalBytes += folders[f].files[size_t(plan.files[i].at[f])].size;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cost[a] > cost[b]; });

    // hardware_concurrency may report 0, hence the floor of 1; no more threads than files, and one
    // when there are none.
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = unsigned(std::min<size_t>(threads, std::max<size_t>(1, order.size())));
    ProgressLine progress("diff", plan.files.size(), totalBytes);
    DiffJobs jobs(folders, packageFolder, result, progress);
    MemoryGate gate(kMemoryJobs * largest);
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex resultMutex;
    std::string firstError;

    auto worker = [&] {
        DiffCounts counts;
        for (;;) {
            // fetch_add hands each position of order to exactly one worker; once stop is set,
            // workers leave without taking more.
            size_t k = next.fetch_add(1);
            if (k >= order.size() || stop) break;
            size_t index = order[k];
            gate.enter(cost[index]);
            std::string why;
            bool beyondFormat = false;
            // stop is checked again because another job may have failed while this one waited at
            // the gate.
            bool ok = !stop && jobs.run(plan.files[index], counts, why, beyondFormat);
            gate.leave(cost[index]);
            // Only the first failure is kept, and beyondFormat comes from that same failure, so
            // the exit code matches the message.
            if (!ok && !stop) {
                if (why.empty()) why = "cannot write the package folder " + packageFolder;
                std::lock_guard<std::mutex> lock(resultMutex);
                if (firstError.empty()) {
                    firstError = why;
                    result.beyondFormat = beyondFormat;
                }
                stop = true;
            }
        }
        // Counts are merged even after a stop, so the totals include the jobs that finished.
        std::lock_guard<std::mutex> lock(resultMutex);
        addCounts(result.counts, counts);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
    progress.finish();
    if (!firstError.empty()) {
        error = firstError;
        return false;
    }
    return true;
}
