#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "package/pe_image.h"
#include "tools/orvpack/commands.h"
#include "tools/orvpack/package_folder.h"
#include "tools/orvpack/stub_image.h"

namespace {

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The stub that `make build` leaves beside the host tools.
std::string defaultStubPath() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "build/win32/OrvanePatch.exe";
    self[n] = '\0';
    std::string dir(self);
    dir = dir.substr(0, dir.find_last_of('/'));
    return dir + "/../win32/OrvanePatch.exe";
}

}  // namespace

const char* buildUsage() {
    return "  orvpack build PKGDIR -o OUT.exe [--stub FILE]\n"
           "      Makes a patch executable: every file under PKGDIR becomes a raw-data\n"
           "      resource named by its relative path, upper-cased, with backslashes.\n"
           "      The stub defaults to build/win32/OrvanePatch.exe.\n";
}

int runBuildCommand(int argc, char** argv) {
    std::string folder, out, stub;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) out = argv[++i];
        else if (arg == "--stub" && i + 1 < argc) stub = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && folder.empty()) folder = arg;
        else {
            std::fprintf(stderr, "orvpack build: unexpected argument '%s'\n%s", arg.c_str(), buildUsage());
            return 2;
        }
    }
    if (folder.empty() || out.empty()) {
        std::fprintf(stderr, "orvpack build: needs PKGDIR and -o OUT.exe\n%s", buildUsage());
        return 2;
    }
    if (stub.empty()) stub = defaultStubPath();

    std::vector<PackageEntry> entries;
    std::string error;
    if (!collectPackageEntries(folder, entries, error)) {
        std::fprintf(stderr, "orvpack build: %s\n", error.c_str());
        return 2;
    }
    std::vector<uint8_t> image;
    if (!readFile(stub, image)) {
        std::fprintf(stderr, "orvpack build: cannot read stub %s\n", stub.c_str());
        return 2;
    }
    std::vector<ResourceItem> added;
    for (const PackageEntry& entry : entries) {
        ResourceItem item;
        item.type = ResourceKey::fromId(kRawDataResourceType);
        item.name = ResourceKey::fromName(entry.name);
        item.language = 0;
        if (!readFile(entry.path, item.data)) {
            std::fprintf(stderr, "orvpack build: cannot read %s\n", entry.path.c_str());
            return 1;
        }
        added.push_back(std::move(item));
    }
    if (!addResources(image, added, error)) {
        std::fprintf(stderr, "orvpack build: %s\n", error.c_str());
        return 2;
    }
    std::string temporary = out + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        file.close();
        if (!file) {
            std::remove(temporary.c_str());
            std::fprintf(stderr, "orvpack build: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), out.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "orvpack build: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("orvpack: %s: %zu entries\n", out.c_str(), entries.size());
    return 0;
}
