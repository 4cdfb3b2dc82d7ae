#pragma once

#include <memory>
#include <string>

class Gel;
class GelGroup;
class PairMatch;

// PickerImage: the spot cutter's camera image of one scanner gel, turned
// into a temporary gel (database id 0) of a group of its own that the
// experiment does not list, scaled to the scanner gel's size, prepared like
// a gel image, with its spots detected and pair-matched against the scanner
// gel in the experiment's match matrix (no operation: nothing is stored).
//
// Destroying it removes every match of the picker gel from the matrix and
// deletes the picker gel and group.
class PickerImage {
public:
    ~PickerImage();
    PickerImage(const PickerImage&) = delete;
    PickerImage& operator=(const PickerImage&) = delete;

    // Loads the image file, scales it (the setting "Picker image scaling
    // factor": 0 by the automatic factor, the smaller of the height and width
    // ratios of scanner gel to picker image; 1 not at all; any other value by
    // itself), prepares it, detects its spots and matches it. Null when the
    // image cannot be loaded, the progress scope was cancelled between two
    // steps, or no match came out; then nothing of it remains.
    static std::unique_ptr<PickerImage> LoadAndMatch(Gel& scannerGel, const std::string& path,
                                                     const std::string& reference);

    Gel& ScannerGel() const { return scannerGel_; }
    Gel& PickerGel() const { return *gel_; }
    // The match of the scanner gel (gel 0) and the picker gel in the matrix.
    PairMatch* FindMatch() const;
    // How much the picker image was scaled up (0.5: to half its size).
    double Scale() const { return scale_; }
    // How far preparing moved the picker image's pixels: the columns (and
    // rows) the source tuning added on each side, negative where its
    // filters cut the edges away. Positions on the picker gel less this
    // border, divided by the scale, are positions in the camera image.
    int Border() const { return border_; }

    // Matches again: every vector but the hand vectors recomputed, then the
    // meshes and the spot pairs. False without a match.
    bool RedoMatching();
    // Replaces the picker gel's spots by the scanner gel's spots moved through
    // the match (meshes recomputed first), gives it the scanner gel's
    // normalization factor, and pairs the two spot lists index by index when
    // they have the same length (else the match keeps no vectors). False
    // without a match.
    bool TransformSpotsToPickerImage();

private:
    explicit PickerImage(Gel& scannerGel);

    Gel& scannerGel_;
    std::unique_ptr<GelGroup> group_;
    std::unique_ptr<Gel> gel_;
    double scale_ = 1.0;
    int border_ = 0;
};
