#pragma once

#include <cstdint>
#include <memory>

class Gel;

// GelHistogram: the grey-value histogram of a gel's raw image, 65,536 bins,
// computed once (GelHistogram::Compute) and kept while the gel lives; later
// changes of the image keep the old counts. The histogram lines themselves
// are fields of the gel's info (HIST_MIN_LINE and its three twins); the
// histogram dialog moves them and keeps the minimum and maximum lines at
// least MinimumLineGap() apart.
class GelHistogram {
public:
    explicit GelHistogram(Gel& gel) : gel_(gel) {}

    // Counts the raw image's pixels (the image must have pixels); lines not
    // yet set take the defaults (the colour-mode lines copy the grey-mode
    // ones).
    void Compute(int defaultMinimum, int defaultMaximum);
    bool IsComputed() const { return computed_; }
    // Null until computed.
    const uint32_t* Counts() const { return counts_.get(); }

    int MinimumLineGap() const { return gap_; }
    int LowestUsed() const { return lowest_; }
    int HighestUsed() const { return highest_; }
    int UsedLevels() const { return usedLevels_; }
    uint32_t Peak() const { return peak_; }
    int DefaultMinimum() const { return defaultMinimum_; }
    int DefaultMaximum() const { return defaultMaximum_; }

    bool ColourMode() const { return colourMode_; }
    void SetColourMode(bool colour) { colourMode_ = colour; }

    // The gel's lines (the info loaded first).
    int& GetMinLine();
    int& GetMaxLine();
    int& GetMinLineC();
    int& GetMaxLineC();

    // The lines of the current mode, for reading.
    int MinLine() { return colourMode_ ? GetMinLineC() : GetMinLine(); }
    int MaxLine() { return colourMode_ ? GetMaxLineC() : GetMaxLine(); }

    // The minimum line of the current mode becomes v, but at most the larger
    // of the lowest used value and the maximum line less the gap; the
    // maximum line becomes v, but at least the smaller of the highest used
    // value and the minimum line plus the gap. v is first kept within
    // 0..65535, so that a line never leaves the grey scale (a line below 0
    // would be stored while the display range, which ignores negative
    // values, stayed where it was). Both return the line set.
    int SetMinLine(int v);
    int SetMaxLine(int v);

    // The grey value the user picked in a gel view (Shift-click while the
    // histogram is shown); -1 when unset.
    int UserSelection() const { return userSelection_; }
    void SetUserSelection(int grey) { userSelection_ = grey; }

    // The line of the current mode becomes the default (toggle set) or the
    // lowest/highest used value; the toggle flips. Returns the new line.
    int ToggleMinLine();
    int ToggleMaxLine();

    // The four lines in the order minimum, maximum, minimum colour-mode,
    // maximum colour-mode, as the experiment package carries them.
    void SetLines(const int32_t lines[4]);
    static constexpr int GetLinesSize() { return 16; }

private:
    Gel& gel_;
    int gap_ = 0;
    int lowest_ = 0;
    int highest_ = 0;
    int usedLevels_ = 0;
    uint32_t peak_ = 0;
    std::unique_ptr<uint32_t[]> counts_;
    int defaultMaximum_ = 0;
    int defaultMinimum_ = 0;
    bool computed_ = false;
    bool minimumToggle_ = false;
    bool maximumToggle_ = false;
    bool colourMode_ = false;
    int userSelection_ = -1;
};
