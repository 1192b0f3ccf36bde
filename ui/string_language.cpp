/*
 * Maps a user's UI language id to the id of the string-table version to read, and finds one string
 * inside a 16-string table block. The region bits are masked off and a fixed region is put back,
 * so every region of a supported language reads one version.
 */
#include "ui/string_language.h"

namespace {

constexpr uint16_t kLangGerman = 0x07;
constexpr uint16_t kLangFrench = 0x0C;
constexpr uint16_t kLangItalian = 0x10;
constexpr uint16_t kLangSpanish = 0x0A;

// The sub-language goes in bits 10 and up, above the primary: languageId(0x07, 1) is 0x407 and
// languageId(0x0A, 3) is 0xC0A.
constexpr uint16_t languageId(uint16_t primary, uint16_t sub) { return uint16_t(sub << 10 | primary); }

}  // namespace

uint16_t stringTableLanguage(uint16_t userLanguage) {
    // The tables carry one region each; every region of a language reads it.
    switch (userLanguage & 0x3FF) {
        case kLangGerman: return languageId(kLangGerman, 1);
        case kLangFrench: return languageId(kLangFrench, 1);
        case kLangItalian: return languageId(kLangItalian, 1);
        case kLangSpanish: return languageId(kLangSpanish, 3);  // modern sort
        default: return 0;
    }
}

bool findInStringBlock(const uint16_t* block, size_t units, unsigned index, const uint16_t*& text, size_t& length) {
    if (index > 15) return false;
    size_t at = 0;
    for (unsigned i = 0;; ++i) {
        if (at >= units) return false;
        size_t count = block[at];
        // A count that runs past the block's end gives false rather than a read beyond `units`.
        if (count > units - at - 1) return false;
        if (i == index) {
            text = block + at + 1;
            length = count;
            return true;
        }
        // Steps over the count unit and the string's units; an absent string has count 0 and takes
        // one unit.
        at += 1 + count;
    }
}
