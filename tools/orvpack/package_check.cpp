/*
 * Reads a built patch the way the patcher reads it and reports, one line each, what the patcher
 * would refuse: bad version texts, deltas its reader rejects, checksum lists it misreads, and
 * files that a patch's own checksum list expects but nothing provides. checkPackageContent indexes
 * the entries by upper-cased name and checks the version texts. It then sorts each readable entry
 * into a delta, a whole file or a checksum list, gathering the targets that are made and removed,
 * and finally checks the lists against those sets.
 */
#include "tools/orvpack/package_check.h"

#include <strings.h>

#include <map>
#include <set>

#include "package/delta_format.h"
#include "patch/byte_sum.h"
#include "tools/orvpack/patch_file.h"
#include "tools/orvpack/version_text.h"
#include "verify/checksum_list.h"
#include "verify/version_number.h"

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Digits, a full stop, digits from `at`: the position after them, or npos.
size_t versionEnd(const std::string& s, size_t at) {
    size_t p = at;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
    // At least one digit must come before the full stop. For example, in 1.85-1.91 from position 0
    // the digits stop at 1, the full stop is there, and the call returns 4, the position of the
    // '-'.
    if (p == at || p >= s.size() || s[p] != '.') return std::string::npos;
    size_t q = ++p;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
    // At least one digit must follow the full stop, so 1. fails; the result may equal s.size()
    // when the digits run to the end.
    return p == q ? std::string::npos : p;
}

// "1.85-1.91\REST": the file's name REST without its last extension, or empty.
std::string deltaTarget(const std::string& name) {
    // Example: for 1.85-1.91\DATA\A.BIN.UPD the first version ends at 4 on '-', the second ends at
    // 9 on the backslash, rest is DATA\A.BIN.UPD and the result is DATA\A.BIN.
    size_t from = versionEnd(name, 0);
    if (from == std::string::npos || name[from] != '-') return "";
    size_t to = versionEnd(name, from + 1);
    if (to == std::string::npos || name[to] != '\\') return "";
    std::string rest = name.substr(to + 1);
    size_t dot = rest.rfind('.');
    // The name keeps its extension when it has no full stop or when its last full stop is in a
    // folder name, as in DIR.V\FILE.
    return dot == std::string::npos || rest.find('\\', dot) != std::string::npos ? rest : rest.substr(0, dot);
}

// Why the patcher's reader would reject the delta, or empty.
std::string deltaFault(const uint8_t* data, uint32_t size, bool& removal) {
    removal = false;
    if (size == 0) return "is empty";
    ByteRange delta{data, size};
    uint8_t kind = data[0];
    // A removal delta is known by its first byte alone; nothing after that byte is read.
    if (kind == DeltaKindRemove) {
        removal = true;
        return "";
    }
    if (kind > DeltaKindRemove) return "has the unknown kind " + std::to_string(kind);
    size_t pos = 1;
    if (size < kDeltaHeaderSize) return "is cut off in its header";
    int32_t newSize = readDeltaField(delta, pos), oldSize = readDeltaField(delta, pos);
    if (newSize < 0 || oldSize < 0) return "has a negative size";
    int64_t produced = 0;
    bool copies = false;
    int32_t literalSum = 0;
    // Each pass reads one pair. First comes a copy count, with an old-file offset only when the
    // count is positive. Then comes a literal count, with one skipped field and the literal bytes
    // only when that count is positive. Every pass consumes at least one field, so the loop ends
    // at the latest when the bytes run out. For example, a new size of 10 made from a copy of 4 at
    // offset 0 plus 6 literal bytes ends after one pair.
    while (produced < newSize) {
        if (size - pos < kDeltaFieldSize) return "is cut off before a pair";
        int32_t copy = readDeltaField(delta, pos);
        if (copy > 0) {
            if (size - pos < kDeltaFieldSize) return "is cut off inside a pair";
            int32_t offset = readDeltaField(delta, pos);
            if (offset < 0 || int64_t(offset) + copy > oldSize) return "copies from outside the old file";
            copies = true;
            produced += copy;
        }
        if (size - pos < kDeltaFieldSize) return "is cut off inside a pair";
        int32_t add = readDeltaField(delta, pos);
        if (add > 0) {
            if (size - pos < kDeltaFieldSize) return "is cut off inside a pair";
            readDeltaField(delta, pos);
            if (uint64_t(add) > size - pos) return "has a literal run past its end";
            literalSum = int32_t(uint32_t(literalSum) + uint32_t(byteSum(data + pos, size_t(add))));
            pos += size_t(add);
            produced += add;
        }
    }
    // A last pair may overshoot the new size: copies of 8 and 4 for a new size of 10 produce 12.
    if (produced != newSize) return "produces more bytes than its new size";
    if (size - pos < kDeltaFieldSize) return "lacks its byte sum";
    int32_t checksum = readDeltaField(delta, pos);
    // The sum can only be compared when every byte comes from the delta itself; copied bytes come
    // from the old file, which is not available here.
    if (!copies && checksum != literalSum) return "has a byte sum that does not match the bytes it builds";
    return "";
}

struct ListLines {
    std::vector<std::string> names;  // upper case
    std::string fault;
};

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The lines of a list as the patcher reads them, and the first line it would
// skip, cut or misread.
ListLines readListLines(const uint8_t* data, uint32_t size) {
    ListLines out;
    std::string text(reinterpret_cast<const char*>(data), size);
    // The whole text is searched first, so a NUL anywhere is the only fault reported and no line
    // is examined.
    if (text.find('\0') != std::string::npos) {
        out.fault = "holds a NUL byte, where the patcher's reading of the list ends";
        return out;
    }
    size_t lineNumber = 0, start = 0;
    for (size_t lf; start < text.size(); start = lf + 1) {
        ++lineNumber;
        std::string where = "line " + std::to_string(lineNumber) + " ";
        lf = text.find('\n', start);
        if (lf == std::string::npos) {
            out.fault = where + "does not end in LF: the patcher never reads it";
            return out;
        }
        std::string line = text.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // The limit is one below kChecksumLineSize, counted after any CR has been dropped.
        if (line.size() > kChecksumLineSize - 1) {
            out.fault = where + "is longer than " + std::to_string(kChecksumLineSize - 1) + " characters";
            return out;
        }
        // The separator: the space after the name (after its closing quote
        // for a quoted name).
        size_t nameStart = line[0] == '+' ? 1 : 0;
        size_t separator = line.find(' ', nameStart);
        // Example: for +"A B.TXT" 1f, nameStart is 1, the quote closes at 9, and the separator is
        // the space at 10 rather than the space inside the name.
        if (nameStart < line.size() && line[nameStart] == '"') {
            size_t close = line.find('"', nameStart + 1);
            separator = close == std::string::npos ? std::string::npos : line.find(' ', close);
        }
        // A separator at nameStart means the line starts with a space (or with + and a space), so
        // the name is empty. An unclosed quote yields no separator at all.
        if (separator == std::string::npos || separator == nameStart) {
            out.fault = where + "has no name and value separated by a space";
            return out;
        }
        // Whitespace may pad the value, but its first character must be a hexadecimal digit; the
        // rest of the value is not checked.
        size_t value = line.find_first_not_of(" \t\v\f", separator);
        if (value == std::string::npos || !isHexDigit(line[value])) {
            out.fault = where + "has no hexadecimal value after its name";
            return out;
        }
    }
    // Names are collected only from a list with no fault, so a faulty list records its version
    // with no names.
    ChecksumListReader reader(reinterpret_cast<const char*>(data), size);
    ChecksumEntry entry;
    while (reader.next(entry)) out.names.push_back(upper(entry.name));
    return out;
}

}  // namespace

std::vector<std::string> checkPackageContent(const PatchFile& patch) {
    std::vector<std::string> problems;
    std::vector<PatchEntry> entries = patch.entries();
    std::map<std::string, const PatchEntry*> byName;
    for (const PatchEntry& e : entries) byName.emplace(upper(e.name), &e);
    // Entries without data count as absent in every lookup.
    auto find = [&](const std::string& name) -> const PatchEntry* {
        auto it = byName.find(name);
        return it == byName.end() || !it->second->data ? nullptr : it->second;
    };

    // Version texts.
    auto versionTextOf = [&](const char* name, bool required, bool& present) {
        present = find(name) != nullptr;
        std::string text = patch.text(name);
        VersionNumber number;
        // A missing optional text raises no problem. A present text must parse as a package
        // version, and the message adds what the more lenient version parse reads from it.
        if (!present) {
            if (required) problems.push_back(std::string(name) + ": missing");
        } else if (!parsePackageVersion(text, number)) {
            problems.push_back(std::string(name) + ": \"" + text + "\" is no version as the patcher prints one" +
                               (text.empty() ? "" : " (it reads " + versionText(parseVersionText(text.c_str())) + ")"));
        }
        return text;
    };
    bool present = false;
    std::string version = versionTextOf("VERSION\\VERSION.TXT", true, present);
    std::string isPatchText = patch.text("VERSION\\ISPATCH.TXT");
    // Only exactly "1" marks a patch. "0" marks an add-on, and any other text is reported and then
    // treated as an add-on.
    bool isPatch = isPatchText == "1";
    if (!find("VERSION\\ISPATCH.TXT"))
        problems.push_back("VERSION\\ISPATCH.TXT: missing (1 for a patch, 0 for an add-on)");
    else if (isPatchText != "0" && !isPatch)
        problems.push_back("VERSION\\ISPATCH.TXT: \"" + isPatchText + "\" is neither 1 (a patch) nor 0 (an add-on)");
    versionTextOf("VERSION\\REQUIRED_FOR_PATCH.TXT", false, present);
    versionTextOf("VERSION\\REQUIRED_FOR_ADDONS.TXT", false, present);
    if (!isPatch && find("VERSION\\ISPATCH.TXT") && patch.text("VERSION\\NAME.TXT").empty())
        problems.push_back("VERSION\\NAME.TXT: missing or empty; an add-on is shown by its name");

    // Deltas, and what the package leaves in place or makes.
    std::set<std::string> made, removed;
    std::vector<std::pair<std::string, const PatchEntry*>> lists;
    for (const PatchEntry& e : entries) {
        std::string name = upper(e.name);
        if (!e.data) continue;  // counted as damaged by the read-back
        std::string target = deltaTarget(name);
        if (!target.empty()) {
            bool removal;
            std::string fault = deltaFault(e.data, e.size, removal);
            if (!fault.empty()) problems.push_back(e.name + ": a delta the patcher rejects: it " + fault);
            (removal ? removed : made).insert(target);
        } else if (startsWith(name, "ALL\\") || startsWith(name, "ADD\\")) {
            made.insert(name.substr(4));
        } else if (startsWith(name, "CRC\\") && name.size() > 12 &&
                   name.compare(name.size() - 8, 8, "\\CRC.CRC") == 0) {
            // Example: CRC\1.91\CRC.CRC is 16 characters long, so substr(4, 4) gives 1.91;
            // requiring more than 12 characters rules out an empty version.
            lists.emplace_back(name.substr(4, name.size() - 12), &e);
        } else {
            size_t v = versionEnd(name, 0);
            // Any other entry under a plain version folder, such as 1.91\DATA\A.BIN, counts as
            // making the path after that folder.
            if (v != std::string::npos && name[v] == '\\') made.insert(name.substr(v + 1));
        }
    }

    // Checksum lists.
    std::map<std::string, std::vector<std::string>> namesOf;
    for (const auto& [listVersion, e] : lists) {
        ListLines lines = readListLines(e->data, e->size);
        if (!lines.fault.empty())
            problems.push_back(e->name + ": a checksum list the patcher misreads: " + lines.fault);
        namesOf[listVersion] = lines.names;
    }
    if (isPatch && !version.empty()) {
        auto own = namesOf.find(version);
        if (own != namesOf.end()) {
            std::set<std::string> leftInPlace;
            for (const auto& [listVersion, names] : namesOf)
                if (listVersion != version) leftInPlace.insert(names.begin(), names.end());
            // A file passes if the package makes it, or if another version's list names it and no
            // removal delta targets it. A name that appears only in the own list and is made by
            // nothing is reported.
            for (const std::string& file : own->second)
                if (!made.count(file) && (!leftInPlace.count(file) || removed.count(file)))
                    problems.push_back("CRC\\" + version + "\\CRC.CRC names " + file +
                                       ", which the package neither carries nor leaves in place");
        }
    }
    return problems;
}
