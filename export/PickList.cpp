/*
 * Gathers and sorts the spots to pick, records them as picked and turns their gel positions into
 * cutter coordinates. A position starts on the spot's own gel, or moves to the picker gel through
 * a match when there is a picker image. It is then rotated, on a picker image also freed of border
 * and scale, and finally shifted by the offsets; the order matters because each step works in the
 * units left by the one before.
 */
#include "export/PickList.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Calibration.h"
#include "core/gel/Gel.h"
#include "core/gel/GelInfo.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/operation/OperationManager.h"
#include "core/settings/CoreSettings.h"
#include "core/spot/DetailedSpot.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "export/PickListFields.h"

#include <algorithm>
#include <string>

namespace {

// The raw image size of a gel; a gel whose pixels were never loaded reads
// its image once to learn it.
void RawSize(Gel& gel, int& width, int& height)
{
    if (gel.RawImage().width <= 0) {
        GelImageLock lock(gel);
    }
    // Read after the lock has been released, so this relies on the image keeping its size when its
    // pixels are no longer held.
    width = gel.RawImage().width;
    height = gel.RawImage().height;
}

// A quarter turn within the raw image; other values leave the point alone and do not load the
// image. For an image 100 wide and 50 high, (10, 20) becomes (20, 90) with -1 and (30, 10) with 1.
void Rotate(Gel& within, int rotation, float& x, float& y)
{
    if (rotation != -1 && rotation != 1)
        return;
    int width = 0;
    int height = 0;
    RawSize(within, width, height);
    const float ox = x;
    const float oy = y;
    if (rotation == -1) {
        x = oy;
        y = static_cast<float>(width) - ox;
    } else {
        x = static_cast<float>(height) - oy;
        y = ox;
    }
}

double AxisValueAt(Gel& gel, float x, float y, int axis)
{
    Calibration& calibration = gel.Info().GetCalibration();
    CalibrationPoint at;
    at.x = x;
    at.y = y;
    return calibration.Evaluate(calibration.AxisPosition(at, axis), axis);
}

}  // namespace

CutterSettings ReadCutterSettings(Experiment& experiment)
{
    CoreSettings& settings = experiment.Settings();
    settings.EnsureLoaded();
    const CoreParameters& live = settings.Live();
    CutterSettings cutter;
    cutter.rotation = live.PickRotation;
    cutter.xOffset = live.PickXOffset;
    cutter.yOffset = live.PickYOffset;
    // The border less both filter radii: 20 with radii 3 and 2 gives 15. GetCutterPosition
    // subtracts it from positions on a picker image.
    cutter.border = live.BorderToAdd - live.LowPassFilterRadius - live.MedianFilterRadius;
    return cutter;
}

// The flag is set on the live spot first because the stored record is copied from it. If storing
// fails, the old flags are put back, and UpdateActive follows because they are assigned directly
// and not through ChangeFlags.
bool MarkSpotPicked(Spot& spot)
{
    const uint32_t before = spot.flags;
    spot.ChangeFlags(false, Spot::kPicked);
    DetailedSpot stored;
    stored.AssignFromSpot(spot);
    if (OperationManager::PickSpots(stored))
        return true;
    spot.flags = before;
    spot.UpdateActive();
    return false;
}

Gel& PickListJob::SpotSource() const
{
    return picker.HasPickerImage() ? *picker.scannerGel : *commandGel;
}

// A selection wins, and its spots are taken whether active or not; otherwise all active spots are
// taken once the callback agrees. No callback counts as a refusal and gives nullopt, while an
// empty vector means there was nothing active. The pointers refer into the gel's own list.
std::optional<std::vector<Spot*>> CollectPickSpots(Gel& source, const std::function<bool()>& askPickAll)
{
    SpotList& list = source.Spots();
    std::vector<Spot*> spots;
    const bool anySelected = list.CountSelected() > 0;
    if (!anySelected && !(askPickAll && askPickAll()))
        return std::nullopt;
    for (int i = 0; i < list.GetCount(); ++i) {
        Spot& spot = list[i];
        if (anySelected ? spot.selected : spot.active)
            spots.push_back(&spot);
    }
    return spots;
}

bool GetCutterPosition(const PickListJob& job, Spot& spot, float& x, float& y)
{
    // Only a spot with a superspot is passed to the callback. If that refuses, x and y are left
    // untouched.
    if (spot.GetSuperSpot() != nullptr && job.mark && !job.mark(spot))
        return false;
    x = spot.x;
    y = spot.y;
    if (!job.picker.HasPickerImage()) {
        Rotate(job.SpotSource(), job.cutter.rotation, x, y);
    } else {
        Gel& pickerGel = *job.picker.pickerGel;
        SuperSpot* pair = job.picker.pickerMultiMatch != nullptr
                              ? job.picker.pickerMultiMatch->FindSuperSpotOfSpot(job.picker.scannerGel, &spot)
                              : nullptr;
        // The matched partner's position is preferred, then an estimate on the picker gel.
        if (pair != nullptr) {
            if (const Spot* partner = pair->GetSpotOnGel(&pickerGel)) {
                x = partner->x;
                y = partner->y;
            } else {
                // Without an estimate the spot's own position stays.
                static_cast<void>(pair->GetEstimatedPosition(&pickerGel, x, y));
            }
        }
        Rotate(pickerGel, job.cutter.rotation, x, y);
        // A scale of 0 counts as 1 to avoid dividing by zero. With border 15 and scale 2, x = 115
        // becomes 50, and an offset of 10 then makes it 60.
        const double scale = job.picker.pickerScale != 0.0 ? job.picker.pickerScale : 1.0;
        x = static_cast<float>((x - static_cast<float>(job.cutter.border)) / scale);
        y = static_cast<float>((y - static_cast<float>(job.cutter.border)) / scale);
    }
    x += static_cast<float>(job.cutter.xOffset);
    y += static_cast<float>(job.cutter.yOffset);
    return true;
}

void SortPickSpots(std::vector<Spot*>& spots, int field, bool descending)
{
    // Descending order swaps the operands and does not reverse the result, so spots with equal
    // keys keep their earlier order in both directions.
    const auto ordered = [descending](const auto& a, const auto& b) { return descending ? b < a : a < b; };
    const auto sortBy = [&](auto key) {
        std::stable_sort(spots.begin(), spots.end(), [&](Spot* a, Spot* b) { return ordered(key(a), key(b)); });
    };
    switch (field) {
    case pick_field::kSuperSpotId:
        sortBy([](Spot* s) { return s->GetSuperSpotId(); });
        break;
    case pick_field::kSuperSpotName:
        sortBy([](Spot* s) {
            const SuperSpot* superSpot = s->GetSuperSpot();
            // Spots without a superspot sort as an empty name, first when ascending.
            return superSpot != nullptr ? superSpot->Name() : std::string();
        });
        break;
    case pick_field::kSpotId:
        sortBy([](Spot* s) { return s->id; });
        break;
    case pick_field::kX:
        sortBy([](Spot* s) { return s->x; });
        break;
    case pick_field::kY:
        sortBy([](Spot* s) { return s->y; });
        break;
    case pick_field::kIsoelectricPoint:
        // A spot without a gel gets the same -1 as a gel without the axis, so both group together.
        sortBy([](Spot* s) { return s->gel != nullptr ? IsoelectricPointAt(*s->gel, s->x, s->y) : -1.0; });
        break;
    case pick_field::kMolecularWeight:
        sortBy([](Spot* s) { return s->gel != nullptr ? MolecularWeightAt(*s->gel, s->x, s->y) : -1.0; });
        break;
    default:
        sortBy([](Spot* s) { return s->GetNormalizedIntensity(); });
        break;
    }
}

bool HasIsoelectricAxis(Gel& gel)
{
    return gel.Info().GetCalibration().HasIsoelectricAxis();
}

bool HasMwAxis(Gel& gel)
{
    return gel.Info().GetCalibration().HasMwAxis();
}

double IsoelectricPointAt(Gel& gel, float x, float y)
{
    // The axis is checked first, so AxisValueAt is not asked about one the calibration lacks.
    return HasIsoelectricAxis(gel) ? AxisValueAt(gel, x, y, 0) : -1.0;
}

double MolecularWeightAt(Gel& gel, float x, float y)
{
    return HasMwAxis(gel) ? AxisValueAt(gel, x, y, 1) : -1.0;
}
