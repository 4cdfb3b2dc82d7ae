#pragma once

#include <vector>

// The arithmetic of the fold panel: sections stacked one below the other
// right of a 20-pixel margin, each with a 3-pixel gap above and below while
// expanded and a 16-pixel caption plate while folded. Sizes are in pixels.
namespace fold_layout {

inline constexpr int kMargin = 20;
inline constexpr int kFoldedHeight = 16;
inline constexpr int kGap = 3;

struct Section {
    int width = 0;
    int height = 0;
    bool expanded = true;
};

// The top of a section appended after `sections`: 3 plus, per section
// above, its height + 6 when expanded and 16 when folded.
int TopOfNextSection(const std::vector<Section>& sections);

// How far the sections below section i move when it is toggled: folding
// moves them up by height - 10 (a negative shift), unfolding down by as
// much.
int ToggleShift(int height, bool nowExpanded);

// The left edge of a section of width w centred in a panel of width W,
// never left of the margin.
int CentredLeft(int panelWidth, int sectionWidth);

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The printed content: width of the widest expanded section, height the sum
// of their heights + 6.
Size ContentSize(const std::vector<Section>& sections);

// The scroll area: (widest section + 20) x (sum of all heights + 6), folded
// sections counted as if open.
Size ScrollArea(const std::vector<Section>& sections);

}  // namespace fold_layout
