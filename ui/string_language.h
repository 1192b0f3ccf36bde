#pragma once
// Which of the string table's language versions a user reads, and where a
// string sits in a table block. Portable: the Windows half (string_table.cpp)
// finds the block and converts the text.
#include <cstddef>
#include <cstdint>

// The language id of the table version for the user's UI language: the
// version of its primary language (German, French, Italian or Spanish, in
// any region), otherwise the neutral table (0).
uint16_t stringTableLanguage(uint16_t userLanguage);

// A string-table block holds 16 strings, each a count of UTF-16 units and
// that many units. Finds string `index` (0 to 15) of the `units` units at
// `block`; false when the block ends before it. An absent string has length 0.
bool findInStringBlock(const uint16_t* block, size_t units, unsigned index, const uint16_t*& text, size_t& length);
