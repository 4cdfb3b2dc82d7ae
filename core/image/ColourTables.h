#pragma once

#include "core/image/ColourSeparator.h"

#include <array>
#include <cstdint>
#include <vector>

// The false-colour tables through which gels in colour display are shown.
//
// A colour-mode view maps the gel's display range onto the levels
// 0..kColourTableLevels, both ends included, so a table has one entry more
// than it has levels: a gel at its maximum reads the last entry, not one
// past it. Entries are pixel words 0x00RRGGBB.
//
// The working table is what every colour-mode view reads; the colour scheme
// editor rewrites it live. The committed table and its separator indices are
// the state the editor returns to for its "Default" scheme; "Make default"
// and loading the default scheme at start-up commit. Both start with the
// built-in scheme. The tables live for the whole process and are used from
// the user-interface thread only.

inline constexpr int kColourTableLevels = 2279;
inline constexpr int kColourTableEntries = kColourTableLevels + 1;

using ColourTableEntries = std::array<std::uint32_t, kColourTableEntries>;

struct ColourTable {
    int count = kColourTableLevels;
    ColourTableEntries entries{};
};

ColourTable& WorkingColourTable();
ColourTableEntries& CommittedColourTable();
// The table indices of the committed scheme's inner separators.
std::vector<int>& CommittedSeparatorIndices();

// The nine separators of the built-in scheme at bar positions 0, 32, 63, 95,
// 127, 258, 391, 479 and 570 (scale 4: table indices 0 .. 2280).
ColourSeparatorList BuiltInSeparators();

// Builds the table entries from the separators: each separator's bar
// position times `scale`, rounded, is its table index, and the entries
// between two neighbours blend from the left one's colour above to the right
// one's colour below. A step of one index takes the left colour. Indices
// outside 0..kColourTableLevels are not written: a scheme read into a bar
// wider than the table's own puts its last separator past the end.
void RebuildColourTable(const ColourSeparatorList& separators, double scale, ColourTableEntries& entries);

// The working table takes the committed one; the committed table and its
// separator indices take the working table and the inner separators'
// positions times `scale` (truncated).
void ResetWorkingColourTable();
void CommitColourTable(const ColourSeparatorList& separators, double scale);
