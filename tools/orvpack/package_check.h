#pragma once
// What `orvpack build` checks in a finished patch, read back the way the
// patcher reads it, before the patch takes its name: the faults that would
// otherwise be found only on a player's machine.
//
// - Version texts: VERSION\VERSION.TXT and VERSION\ISPATCH.TXT ("0" or "1")
//   are present; every version text reads back as written ("1.91", never
//   "1.9" or "1.910", which the patcher reads as other versions); an add-on
//   has its VERSION\NAME.TXT.
// - Deltas: every entry of a version step is a delta the patcher's reader
//   takes: a known kind, sizes that are not negative, pairs that produce
//   exactly the new size from copies inside the old file and literal runs
//   inside the delta, and (where no byte comes from the old file) the byte
//   sum of the result.
// - Checksum lists: each line ends in LF, fits the patcher's line buffer,
//   holds a name, a space and a hexadecimal value; every file that the list
//   of a patch's own version names is carried whole, made by a delta or named
//   by the list of another version and removed by no step (a file left in
//   place).
#include <string>
#include <vector>

class PatchFile;

// The problems found, one line each, naming the entry; empty when none.
std::vector<std::string> checkPackageContent(const PatchFile& patch);
