// Rewrites an arbitrary stub with a small package. The oracle is the
// patcher's own reader: whenever the rewrite says it wrote the package, the
// reader must open it and find every entry with its bytes; a refused stub
// must be left as it was. The sanitizers watch every read of the stub.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "package/pe_image.h"
#include "package/resource_directory.h"
#include "tools/orvpack/stub_image.h"

namespace {

ResourceItem entry(const std::string& name, const std::string& bytes) {
    ResourceItem item;
    item.type = ResourceKey::fromId(10);
    item.name = ResourceKey::fromName(name);
    item.data.assign(bytes.begin(), bytes.end());
    return item;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> stub(data, data + size);
    const std::vector<ResourceItem> added = {
        entry("VERSION\\VERSION.TXT", "1.91\r\n"),
        entry("ALL\\EMPTY.BIN", ""),
        entry(std::string(123, 'L') + ".UPD", std::string(5000, '\x7F')),
    };
    std::vector<uint8_t> image = stub;
    std::string error;
    if (!addResources(image, added, error)) {
        if (image != stub || error.empty()) std::abort();
        return 0;
    }
    if (image.size() > kMaxPatchSize) std::abort();
    PackageDirectory package;
    if (locatePackage(image.data(), uint32_t(image.size()), package) != PackageOpenResult::Opened) std::abort();
    uint32_t first = 0;
    if (namedEntryCount(package.typeDirectory, package, first) != added.size()) std::abort();
    for (const ResourceItem& item : added) {
        std::string name(item.name.name.begin(), item.name.name.end());
        uint32_t found = 0;
        const uint8_t* bytes = entryData(found, package, name.c_str());
        if (!bytes || found != item.data.size() || (found && std::memcmp(bytes, item.data.data(), found) != 0))
            std::abort();
    }
    return 0;
}
