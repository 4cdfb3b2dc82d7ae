#pragma once

#include <functional>
#include <optional>
#include <vector>

class Experiment;
class Gel;
class MultiMatch;
struct Spot;

// What a pick list needs of the "Spot Picker" page: the picker image shown
// for a scanner gel, if any. Without a picker gel, positions stay in the
// experiment gel's pixels.
struct PickerState {
    Gel* scannerGel = nullptr;          // the experiment gel the picker image belongs to
    Gel* pickerGel = nullptr;           // the temporary gel of the picker image
    MultiMatch* pickerMultiMatch = nullptr;  // pairs the spots of the two gels
    double pickerScale = 1.0;           // how much the picker image was scaled up

    bool HasPickerImage() const { return pickerGel != nullptr && scannerGel != nullptr; }
};

// The experiment settings that turn a gel position into cutter coordinates:
// rotation (-1 a quarter turn counter-clockwise, 1 clockwise, else none),
// the shift added last (picker image pixels) and the border that source
// tuning adds around a picker image.
struct CutterSettings {
    int rotation = 0;
    int xOffset = 0;
    int yOffset = 0;
    int border = 0;
};
// Reads PI_ROT, PI_X_OFFSET, PI_Y_OFFSET and the border (ST_BORDER_TO_ADD
// minus ST_LOW_PASS_FILT_R minus ST_MEDIAN_FILT_R), loading the settings.
CutterSettings ReadCutterSettings(Experiment& experiment);

// Marks a spot picked; false when the mark could not be stored.
using PickMarker = std::function<bool(Spot&)>;
// The marker of the program: sets the picked flag and stores the spot in an
// operation PICK_SPOTS of its own; on failure the flag is taken back.
bool MarkSpotPicked(Spot& spot);

// One pick-list export: the gel the command ran for, the picker state, the
// settings and the spots, in the order they are written.
struct PickListJob {
    Gel* commandGel = nullptr;
    PickerState picker;
    CutterSettings cutter;
    PickMarker mark = MarkSpotPicked;
    std::vector<Spot*> spots;

    // The gel whose spots are picked: the scanner gel of a shown picker
    // image, else the command gel.
    Gel& SpotSource() const;
};

// The spots to pick from the source gel: the selected ones in list order;
// with none selected, `askPickAll` decides whether every active spot is
// taken (the list may then be empty). Nothing when it answers no.
std::optional<std::vector<Spot*>> CollectPickSpots(Gel& source, const std::function<bool()>& askPickAll);
// The question CollectPickSpots asks (caption "Warning", Yes/No, No default).
inline constexpr const char* kPickAllQuestion = "No spots are selected. Do you want to pick all active spots?";

// The cutter coordinates of one spot, after marking it picked when it
// belongs to a loaded superspot (spots linked by a stored id only are not
// marked). Without picker image: the gel position rotated within the source
// gel's raw image. With one: the spot's partner on the picker gel (or its
// estimated position there; the spot's own position when it has neither),
// rotated within the picker image, less the border, divided by the picker
// scale. The shift is added last. False when the mark could not be stored.
bool GetCutterPosition(const PickListJob& job, Spot& spot, float& x, float& y);

// Sorts by one of the export fields (pick_field): superspot id, name, spot
// id, x, y, pI, MW; every other field sorts by normalized intensity.
void SortPickSpots(std::vector<Spot*>& spots, int field, bool descending);

// pI and molecular weight at a gel position on the gel's calibration; -1
// when the axis is missing.
double IsoelectricPointAt(Gel& gel, float x, float y);
double MolecularWeightAt(Gel& gel, float x, float y);
bool HasIsoelectricAxis(Gel& gel);
bool HasMwAxis(Gel& gel);
