/*
 * Turns a seed into a GamePlan without making any bytes. planGame walks the folder table in order.
 * For each folder it shuffles the words to name the files, draws each size with spreadSize, and
 * applies the fixed change and size of any path listed in kSpecials. It then marks up to six
 * eligible files for an in-place change and appends the whole files from planWholeFiles. Every
 * choice comes from one SampleRandom used in a fixed order, so the same seed gives the same plan,
 * while reordering the table or moving a draw shifts every later name and size.
 */
#include "tools/sample_game/game_layout.h"

#include <utility>

#include "tools/sample_game/sample_random.h"

namespace {

// A folder of the game: its files take names from `words` (separated by
// spaces), with a two-digit number when there are more files than words.
struct Folder {
    // Path prefix with its trailing slash, or empty for the top folder; the name is joined
    // straight after it.
    const char* dir;
    const char* ext;
    size_t count;
    FileContent content;
    // Byte bounds handed to spreadSize; in the large game both are multiplied by largeScale.
    size_t smallest;
    size_t largest;
    size_t largeScale;  // how much bigger the files are in the large game
    const char* words;
};

// Built once on first call. The entry order fixes both the order of plan.files and the order in
// which the random stream is used; the counts add up to 395.
const std::vector<Folder>& folders() {
    static const std::vector<Folder> table = {
        {"", ".DLL", 3, FileContent::binary, 16 << 10, 64 << 10, 24, "EMBERAUDIO EMBERGFX EMBERNET"},
        {"", ".TXT", 2, FileContent::text, 1 << 10, 6 << 10, 4, "README LICENSE"},
        {"", ".ICO", 1, FileContent::binary, 1 << 10, 4 << 10, 1, "ORVANE"},
        {"DATA/", ".DAT", 14, FileContent::binary, 1 << 10, 24 << 10, 24,
         "UNITS ITEMS SPELLS BUILDINGS TECH LOOT AI WEATHER CAMPAIGN FACTIONS PORTRAITS CREDITS LOCALE TERRAIN"},
        {"DATA/SOUND/", ".WAV", 78, FileContent::wave, 512, 12 << 10, 24,
         "AMBIENT ANVIL ARROW BELL BIRDS BLADE CART CHAIN CROWD DOOR DRUM EMBER FIRE FORGE GATE HAMMER HORN HORSE "
         "LEVER RAIN SHIELD STEP SWORD THUNDER TORCH WATER WIND WOLF"},
        {"DATA/MUSIC/", ".OGG", 22, FileContent::binary, 4 << 10, 32 << 10, 24,
         "THEME BATTLE TOWN NIGHT DAWN ASHES HARBOR CAVERN MARCH VICTORY DEFEAT"},
        {"DATA/TEXTURES/", ".TEX", 86, FileContent::binary, 512, 16 << 10, 24,
         "STONE BRICK WOOD GRASS SAND SNOW ROOF WALL FLOOR BANNER CLOTH IRON MOSS LAVA ICE ROAD BARK LEAF ROCK TILE "
         "THATCH MUD"},
        {"DATA/MODELS/", ".MDL", 58, FileContent::binary, 512, 12 << 10, 24,
         "KNIGHT ARCHER PEASANT WAGON TOWER BARRACKS SMITHY MILL WELL TREE BOULDER DRAKE WOLF BOAR SHIP CATAPULT "
         "PIKEMAN MONK KEEP BRIDGE"},
        {"MAPS/", ".MAP", 24, FileContent::binary, 4 << 10, 24 << 10, 24,
         "ASHFORD BRAMBLE CINDERVALE DUSKMOOR EMBERLINE FROSTGATE GLOAMING HOLLOW IRONREACH KESTREL LANTERN MIREWOOD "
         "NORTHWATCH OAKSHADE PALEBRIDGE QUARRY REDFERN SALTMARSH THORNWALL UMBER VALEMOUTH WESTFALL YARROW ZENITH"},
        {"MAPS/", ".NAV", 24, FileContent::binary, 512, 4 << 10, 24,
         "ASHFORD BRAMBLE CINDERVALE DUSKMOOR EMBERLINE FROSTGATE GLOAMING HOLLOW IRONREACH KESTREL LANTERN MIREWOOD "
         "NORTHWATCH OAKSHADE PALEBRIDGE QUARRY REDFERN SALTMARSH THORNWALL UMBER VALEMOUTH WESTFALL YARROW ZENITH"},
        {"RES/BIN/", ".BIN", 8, FileContent::binary, 256, 4 << 10, 24,
         "PALETTE CURSOR GAMMA SHADERS PARTICLE FOG LIGHTS WATERFX"},
        {"RES/FONTS/", ".FNT", 6, FileContent::binary, 1 << 10, 8 << 10, 24, "SERIF SANS RUNES TITLE SMALL MONO"},
        {"RES/UI/", ".BMP", 34, FileContent::bitmap, 512, 12 << 10, 24,
         "BUTTON PANEL FRAME MINIMAP POINTER ICONS SCROLL SLIDER TAB TOOLTIP LOGO SPLASH LOADING PORTRAIT BADGE CREST "
         "MENU"},
        {"SCRIPTS/", ".SCR", 28, FileContent::text, 512, 8 << 10, 24,
         "QUESTS DIALOG01 DIALOG02 DIALOG03 DIALOG04 DIALOG05 DIALOG06 EVENTS TRIGGERS SPAWNS TUTORIAL CAMERA WEATHER "
         "MARKETS CARAVANS SIEGES RUMOURS BOUNTIES HERALDS FEASTS PATROLS OMENS CHAPTER1 CHAPTER2 CHAPTER3 CHAPTER4 "
         "CHAPTER5 EPILOGUE"},
        {"VIDEO/", ".VID", 7, FileContent::binary, 24 << 10, 96 << 10, 200,
         "INTRO CHAPTER1 CHAPTER2 CHAPTER3 CHAPTER4 CHAPTER5 ENDING"},
    };
    return table;
}

// Upper bound only: fewer files are marked when there are fewer candidates.
constexpr size_t kInPlaceFixes = 6;

// Files whose change is fixed, with their own sizes (default, large).
struct SpecialFile {
    const char* path;
    FileChange change;
    size_t size;
    size_t largeSize;
};

// Matched by exact path, so each must name a file without a numeric suffix; their folders have as
// many words as files, so that holds. A match overrides the drawn size, but that draw has already
// been made, so the stream stays in step.
const SpecialFile kSpecials[] = {
    // The biggest file of the game: its 1.91 size comes out near 180 MB in the large game.
    {"MAPS/EMBERLINE.MAP", FileChange::rearranged, 384 << 10, 180'000'000},
    {"DATA/UNITS.DAT", FileChange::rearranged, 96 << 10, 6 << 20},
    {"SCRIPTS/QUESTS.SCR", FileChange::rearranged, 48 << 10, 2 << 20},
    {"DATA/ITEMS.DAT", FileChange::scattered, 16 << 10, 768 << 10},
};

// Sizes spread evenly over the octaves between the two bounds, so that small
// files are as common as big ones, and no floating point is involved.
size_t spreadSize(SampleRandom& rng, size_t smallest, size_t largest) {
    // octaves counts how often smallest doubles within largest; 512 and 12 KiB give 4. low is one
    // of 512…8192 with equal odds, high caps its double at largest (8192 gives 12288), and the
    // size is drawn inside that band: two draws per call.
    int octaves = 0;
    while ((smallest << (octaves + 1)) <= largest) ++octaves;
    size_t low = smallest << rng.below(uint64_t(octaves) + 1);
    size_t high = low * 2 < largest ? low * 2 : largest;
    return size_t(rng.between(low, high > low ? high : low));
}

// Starts with one empty word, so the result is never empty and i % words.size() stays defined; n
// spaces give n+1 words.
std::vector<std::string> splitWords(const char* text) {
    std::vector<std::string> words(1);
    for (const char* p = text; *p; ++p) {
        if (*p == ' ')
            words.emplace_back();
        else
            words.back() += *p;
    }
    return words;
}

template <typename T>
void shuffle(std::vector<T>& v, SampleRandom& rng) {
    // Fisher–Yates from the back: one draw per element after the first, none for zero or one
    // element, and below(i) never sees 0 since i > 1.
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[rng.below(i)]);
}

std::string twoDigits(size_t n) {
    return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10);
}

void planWholeFiles(GamePlan& plan, SampleRandom& rng, bool large) {
    size_t k = large ? 20 : 1;
    auto add = [&](const char* path, size_t lo, size_t hi, WholeFileKind kind, bool inOld) {
        plan.whole.push_back({path, size_t(rng.between(lo * k, hi * k)), kind, inOld});
    };
    add("OrvaneEmberline.exe", 40 << 10, 56 << 10, WholeFileKind::gameExecutable, true);
    // Replaces the scaled draw after it was made, so later draws are unaffected.
    if (large) plan.whole.back().size = size_t(rng.between(4'300'000, 4'500'000));
    const char* archives[] = {"CORE", "WORLD", "UNITS", "SOUND", "MUSIC", "INTERFACE"};
    for (const char* name : archives)
        add(("DATA/PAK/" + std::string(name) + ".PAK").c_str(), 40 << 10, 90 << 10, WholeFileKind::archive, true);
    // The archive that the patch brings along: there is none in 1.85.
    add("DATA/PAK/UPDATE191.PAK", 24 << 10, 48 << 10, WholeFileKind::archive, false);
    add("RES/BIN/CONFIG.BIN", 1 << 10, 3 << 10, WholeFileKind::binaryTable, true);
    add("RES/BIN/KEYS.BIN", 512, 2 << 10, WholeFileKind::binaryTable, true);
    add("DATA/TEXT/STRINGS.TXT", 6 << 10, 10 << 10, WholeFileKind::textTable, true);
}

}  // namespace

GamePlan planGame(uint64_t seed, bool large) {
    SampleRandom rng(seed);
    GamePlan plan;
    for (const Folder& folder : folders()) {
        std::vector<std::string> words = splitWords(folder.words);
        shuffle(words, rng);
        bool numbered = folder.count > words.size();
        for (size_t i = 0; i < folder.count; ++i) {
            std::string name = words[i % words.size()];
            // With 78 sounds and 28 words, i = 30 gives words[2] plus "02"; a folder with exactly
            // as many files as words keeps bare names.
            if (numbered) name += twoDigits(i / words.size() + 1);
            size_t scale = large ? folder.largeScale : 1;
            GameFile file{folder.dir + name + folder.ext,
                          spreadSize(rng, folder.smallest * scale, folder.largest * scale), folder.content,
                          FileChange::unchanged};
            for (const SpecialFile& special : kSpecials)
                if (file.path == special.path) {
                    file.change = special.change;
                    file.size = large ? special.largeSize : special.size;
                }
            plan.files.push_back(file);
        }
    }

    // Six files get a three-byte fix in place: packed data big enough that
    // the fix lies well inside.
    std::vector<size_t> candidates;
    for (size_t i = 0; i < plan.files.size(); ++i) {
        const GameFile& f = plan.files[i];
        // Special files already carry a change and are skipped; text files never get an in-place
        // fix.
        if (f.change == FileChange::unchanged && f.content != FileContent::text && f.size >= 1024)
            candidates.push_back(i);
    }
    shuffle(candidates, rng);
    for (size_t i = 0; i < kInPlaceFixes && i < candidates.size(); ++i)
        plan.files[candidates[i]].change = FileChange::inPlace;

    // Whole files are planned last, so adding one never shifts a game file's name or size.
    planWholeFiles(plan, rng, large);
    return plan;
}
