#pragma once
// What a package entry is, from its name and bytes, in the words `orvpack
// list` prints: the group the patcher's passes select it by and, for deltas
// and checksum lists, what the bytes hold.
#include <cstdint>
#include <string>

struct EntryKind {
    std::string kind;    // "version text", "checksum list", "delta", "whole file", "not read"
    std::string detail;  // e.g. "1.91", "1.85, 395 lines", "1.85-1.91 unchanged", "ALL: every patch run"
};

EntryKind describeEntry(const std::string& name, const uint8_t* data, uint32_t size);
