// The gel's services over its spots: counts, the weighted centre, the
// transient crop and clip flags, quantification inside a drawn outline, the
// spots a drawn line crosses, and new spots from drawn outlines.

#include "core/gel/Gel.h"

#include "core/gel/GelContext.h"
#include "core/journal/Workflow.h"
#include "core/settings/CoreSettings.h"
#include "core/spot/SpotEditingServices.h"
#include "core/spot/LineTrace.h"
#include "core/spot/SpotOutline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The work-flow step from which the experiment-wide normalization counts.
constexpr int kNormalizationStep = 109;

// The intensity of a grey value under the gel's intensity scaling: a e^(b g)
// (0 for g = 0) when a and b are set, else c g^2 when c is set, else g.
// Coefficients that are not finite count as 0.
class GreyToIntensity {
public:
    explicit GreyToIntensity(const GelInfo& info)
        : a_(Finite(info.DelogScale())), b_(Finite(info.DelogRange())), c_(Finite(info.SquareScale()))
    {
    }
    double operator()(uint16_t g) const
    {
        // Both coefficients must be set; with only one of them the choice falls through to the
        // square. For a = 2 and b = 0.001 a grey of 1000 gives 2 x e, about 5.44. Grey 0 is
        // handled apart because the formula would give a, not 0.
        if (a_ != 0 && b_ != 0)
            return g == 0 ? 0.0 : a_ * std::exp(b_ * g);
        if (c_ != 0)
            return c_ * g * g;
        return g;
    }

private:
    // NaN compares unequal to 0, so without this a NaN coefficient would select its formula and
    // spoil every sum built on it.
    static double Finite(double v) { return std::isfinite(v) ? v : 0.0; }
    double a_;
    double b_;
    double c_;
};

// A filled mask of an outline over its bounding box: the pixels whose
// position the polygon contains and the pixels its edges pass through (so
// that a one-pixel outline covers its pixel).
struct OutlineMask {
    OutlineBox box;
    std::vector<uint8_t> cells;  // box.height rows of box.width

    // Without a bounding box `cells` stays empty, and At must then not be called: it checks no
    // range. Callers test `cells` first and keep row and column inside the box.
    explicit OutlineMask(const SpotOutline& outline)
    {
        if (!outline.GetBoundingBox(box))
            return;
        cells.assign(static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height), 0);
        for (int i = 0; i < box.height; ++i)
            for (int j = 0; j < box.width; ++j)
                if (PolygonContainsPoint(outline.points, box.left + j, box.top + i))
                    Set(box.left + j, box.top + i);
        const auto& p = outline.points;
        // The modulo closes the outline from the last point to the first. A single point gives a
        // line from the point to itself, which still marks its pixel.
        for (std::size_t k = 0; k < p.size(); ++k) {
            const OutlinePoint& a = p[k];
            const OutlinePoint& b = p[(k + 1) % p.size()];
            DrawLine(a.x, a.y, b.x, b.y);
        }
    }

    bool At(int row, int column) const
    {
        return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(box.width) +
                     static_cast<std::size_t>(column)] != 0;
    }

private:
    void Set(int x, int y)
    {
        // Image coordinates become box coordinates: with box.left = 10 and a width of 5, x = 12 in
        // the second row is cell 1 x 5 + 2 = 7. Anything outside the box is dropped, so no write
        // leaves `cells`.
        const int column = x - box.left;
        const int row = y - box.top;
        if (column >= 0 && column < box.width && row >= 0 && row < box.height)
            cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(box.width) +
                  static_cast<std::size_t>(column)] = 1;
    }
    // Bresenham's line; the end points are included.
    void DrawLine(int x0, int y0, int x1, int y1)
    {
        TraceLine(x0, y0, x1, y1, [this](int x, int y) { Set(x, y); });
    }
};

}  // namespace

void Gel::CountSpots(int& total, int& active)
{
    total = spots_.GetCount();
    active = spots_.CountActiveSpots();
}

int Gel::CountSelectedSpots()
{
    int n = 0;
    for (const Spot& spot : spots_.Spots())
        n += spot.active && spot.selected ? 1 : 0;
    return n;
}

int Gel::GetSpotCentroid(int& x, int& y)
{
    double w = 0;
    double sx = 0;
    double sy = 0;
    int used = 0;
    for (const Spot& spot : spots_.Spots()) {
        if (!spot.active)
            continue;
        // The cube root damps strong spots: intensity 1000 weighs 0.01 and intensity 8 weighs
        // 0.002, so 125 times the intensity pulls only 5 times as hard. The factor 0.001 cancels
        // in the division by w.
        const double weight = std::pow(static_cast<double>(spot.intensity), 0.3333333333333333) * 0.001;
        w += weight;
        sx += weight * spot.x;
        sy += weight * spot.y;
        ++used;
    }
    // A negative intensity makes its weight NaN, which the finite checks catch. The clamp comes
    // before the casts because converting a double outside the int range is undefined.
    if (used > 0 && w != 0 && std::isfinite(sx / w) && std::isfinite(sy / w)) {
        x = static_cast<int>(std::clamp(sx * (1.0 / w), -2147483648.0, 2147483647.0));
        y = static_cast<int>(std::clamp(sy * (1.0 / w), -2147483648.0, 2147483647.0));
        return used;
    }
    // Without a usable centre the middle of the image is given, and the result 0 tells the caller
    // so even if active spots exist.
    x = raw_.width / 2;
    y = raw_.height / 2;
    return 0;
}

void Gel::QuantifySpotInOutline(Spot& spot, const SpotOutline& outline)
{
    const OutlineMask mask(outline);
    const GreyToIntensity toIntensity(Info());
    double sum = 0;
    int64_t n = 0;
    if (!mask.cells.empty()) {
        GelImageLock lock(*this);
        if (lock.Ok()) {
            // Only the part of the box that lies on the image.
            const int rowBegin = std::max(0, -mask.box.top);
            // A box with top -3 and height 10 starts at its row 3, which is image row 0, and ends
            // early if it passes the image's last row.
            const int rowEnd = std::min(mask.box.height, raw_.height - mask.box.top);
            const int columnBegin = std::max(0, -mask.box.left);
            const int columnEnd = std::min(mask.box.width, raw_.width - mask.box.left);
            for (int i = rowBegin; i < rowEnd; ++i) {
                const uint16_t* row = raw_.RowAt(mask.box.top + i);
                for (int j = columnBegin; j < columnEnd; ++j) {
                    if (!mask.At(i, j))
                        continue;
                    ++n;
                    sum += toIntensity(row[mask.box.left + j]);
                }
            }
        }
    }
    // The background level comes from the spot's own outline, not from the one passed in. It goes
    // through the same scaling as the pixels, so the subtraction below is in intensity units: 10
    // pixels summing to 5000 over a background of 300 leave 2000.
    const double background = toIntensity(spot.GetOutline(this).backgroundLevel);
    const double value = sum - static_cast<double>(n) * background;
    spot.intensity = value < 0 ? 0.0f : static_cast<float>(value);
    // The radius of a circle with the area of n pixels, sqrt(n / pi): 314 pixels give about 10. If
    // the image could not be locked, n is 0 and so is the radius.
    spot.r = static_cast<float>(std::sqrt(static_cast<double>(n) * 0.3183098861837907));
}

int Gel::ApplyCropPolygonToSpots()
{
    Gel* polygonGel = this;
    if (GetMfaIndex() > 0) {
        GelContext* context = IsIpsGel() ? Context() : nullptr;
        if (context != nullptr) {
            // The other gels of the set follow their IPS gel's polygon.
            const int index = GetMfaIndex();
            // Only an IPS gel gets here, so a follower that is not one does not start a further
            // round. The followers' results are dropped; the value returned is this gel's alone.
            for (Gel* other : context->ContextGels(GelContext::GelsWanted::Listed)) {
                if (other != nullptr && other != this && other->GetMfaIndex() == index)
                    other->ApplyCropPolygonToSpots();
            }
        }
        // Without an IPS gel this gel's own polygon stays in use.
        if (Gel* ips = GetIpsGel())
            polygonGel = ips;
    }
    return spots_.ApplyCropPolygon(polygonGel->Info().CropPolygon());
}

void Gel::UpdateSpotClipFlags()
{
    const float minimum = Info().ClipMinimum();
    const float maximum = Info().ClipMaximum();
    for (Spot& spot : spots_.Spots()) {
        const float v = spot.intensity;
        // A negative maximum means no upper bound: with 100 and -1, an intensity of 500 is inside
        // and 50 is not. The default minimum of -1 lets zero intensities pass.
        const bool inside = minimum <= v && (v <= maximum || maximum < 0);
        spot.ChangeFlags(inside, Spot::kOutsideClipRange);
    }
}

int Gel::CollectSpotsCrossingLine(std::vector<Spot*>& list, int x0, int y0, int x1, int y1, bool activeOnly)
{
    // The line through (x0, y0) in direction (x0 - x1, y0 - y1), as a segment
    // between the two points.
    const Segment line{static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1),
                       static_cast<double>(y1)};
    int appended = 0;
    for (Spot& spot : spots_.Spots()) {
        if (activeOnly && !spot.active)
            continue;
        const SpotOutline& outline = spot.GetOutline(this);
        const auto& p = outline.points;
        // Only neighbouring points form edges here, so the closing edge is tested when the outline
        // repeats its first point at the end.
        for (std::size_t k = 0; k + 1 < p.size(); ++k) {
            const Segment edge{static_cast<double>(p[k].x), static_cast<double>(p[k].y),
                               static_cast<double>(p[k + 1].x), static_cast<double>(p[k + 1].y)};
            if (SegmentsCross(line, edge) && SegmentsCross(edge, line)) {
                // The pointer leads into this gel's spot array and goes stale when that array
                // moves. Leaving the loop at the first crossing keeps a spot from being appended
                // once per crossed edge.
                list.push_back(&spot);
                ++appended;
                break;
            }
        }
    }
    return appended;
}

bool Gel::AddSpotFromOutline(SpotOutline& outline)
{
    // One copy serves the whole call, so the null tests below and the calls after them see the
    // same functions.
    const SpotEditingServices services = GetSpotEditingServices().Get();
    // The smallest spot detection keeps: a length in pixels.
    GelContext* context = Context();
    const double r = context != nullptr ? context->GelSettings().Live().RadiusLimit : 4.0;
    OutlineBox box;
    outline.GetBoundingBox(box);
    float x = 0.0f;
    float y = 0.0f;
    // Either side being too short is enough: with r = 4, a box 7 wide and 30 high is replaced by a
    // circle.
    if (2 * r > box.width || 2 * r > box.height) {
        // Smaller than a spot: a circle of the spot radius instead.
        const double cx = box.left + box.width * 0.5;
        const double cy = box.top + box.height * 0.5;
        // Using r + 1 keeps neighbouring points less than a pixel apart: r = 4 gives 31 points on
        // a circumference of about 25.
        const auto n = static_cast<int>(std::trunc((r + 1) * 6.283185307179586));
        outline.points.clear();
        for (int k = 0; k < n; ++k) {
            const double a = 6.283185307179586 * k / n;
            outline.points.push_back({TruncateToCoordinate(std::sin(a) * r + cx),
                                      TruncateToCoordinate(std::cos(a) * r + cy)});
        }
        if (!outline.points.empty())
            outline.points.push_back(outline.points.front());
        // The points were replaced, so the stored roundness no longer belongs to them.
        outline.roundness = SpotOutline::kStale;
        const OutlineCentre centre = CentreOfOutline(outline);
        x = static_cast<float>(centre.x);
        y = static_cast<float>(centre.y);
    } else {
        // This must come before the centre and the mask, as both are computed from the points it
        // may change.
        if (services.normalizeOutline != nullptr)
            services.normalizeOutline(outline);
        const OutlineCentre centre = CentreOfOutline(outline);
        x = static_cast<float>(centre.x);
        y = static_cast<float>(centre.y);
        const OutlineMask mask(outline);
        GelImageLock lock(*this);
        if (lock.Ok() && !mask.cells.empty()) {
            // The brightest pixel, the nearest to the centre among equals.
            uint16_t peak = 0;
            double peakDistance = 1e10;
            for (int i = 0; i < mask.box.height; ++i) {
                const int row = mask.box.top + i;
                if (row < 0 || row >= raw_.height)
                    continue;
                for (int j = 0; j < mask.box.width; ++j) {
                    const int column = mask.box.left + j;
                    // The mask can reach past the image edge, where there is no pixel to read.
                    if (column < 0 || column >= raw_.width || !mask.At(i, j))
                        continue;
                    const uint16_t grey = raw_.RowAt(row)[column];
                    const double d = std::hypot(column - centre.x, row - centre.y);
                    if (grey >= peak && d < peakDistance) {
                        peak = grey;
                        peakDistance = d;
                        x = static_cast<float>(column);
                        y = static_cast<float>(row);
                    }
                }
            }
        }
    }
    // By now the caller's outline may already have been changed, even though no spot is added.
    if (services.addSpotToGels == nullptr)
        return false;
    return services.addSpotToGels(*this, x, y, outline);
}

ServiceSlot<SpotEditingServices>& GetSpotEditingServices()
{
    // Created on the first call and shared by the whole program.
    static ServiceSlot<SpotEditingServices> slot;
    return slot;
}

// ---- What its spots need of it ---------------------------------------------------

DatabaseManager* Gel::SpotListDatabase()
{
    // The group is tested first, so a gel outside any group gets null without asking for a
    // context.
    const GelContext* context = group_ != nullptr ? Context() : nullptr;
    return context != nullptr ? context->GelDatabase() : nullptr;
}

DatabaseManager* Gel::SpotOutlineDatabase()
{
    // A gel with id 0 and an average gel get no outline database.
    const GelContext* context = id_ != 0 && !averageGel_ ? Context() : nullptr;
    return context != nullptr ? context->GelDatabase() : nullptr;
}

float Gel::ApplySpotFactors(float intensity, bool* mfaScaled)
{
    GelContext* context = Context();
    if (context == nullptr)
        return intensity;
    const CoreParameters& settings = context->GelSettings().Live();
    float value = intensity;
    const float p = settings.PreMatchNormalizationFactor;
    // With p = 2, a gel factor of 1.5 and an intensity of 100 the value is 300; a NormFactor of
    // 0.5 below then makes it 150. When p is not positive, the gel factor is left out too.
    if (p > 0.0f)
        value = p * Info().GelNormFactor() * intensity;
    const Workflow& workflow = context->GelWorkflow();
    // The step count is tested first, so the reached step is asked for only when the workflow has
    // steps.
    if (workflow.StepCount() > 0 && workflow.GetReachedStep().id >= kNormalizationStep) {
        if (!settings.SkipPairMatchNormalization)
            value *= NormFactor();
        // The flag is only ever set to true, so the caller must clear it beforehand. No MFA factor
        // is multiplied in here; the flag just reports that one is due.
        if (settings.RunMfaNormalization && GetMfaIndex() > 0 && mfaScaled != nullptr)
            *mfaScaled = true;
    }
    return value;
}

void Gel::ApplySpotListFlags()
{
    // On an IPS gel this also refreshes the crop flags of its followers, whereas the clip flags
    // change on this gel alone.
    ApplyCropPolygonToSpots();
    UpdateSpotClipFlags();
}

bool Gel::ForwardSpotArrayMove(uintptr_t oldBase, std::size_t count, Spot* newBase)
{
    GelContext* context = Context();
    if (context == nullptr)
        return false;
    // The context gets the old base as a number and the count, enough to tell which addresses lay
    // in the old array without reading it. False above means that no context was told.
    context->GelSpotsMoved(*this, oldBase, count, newBase);
    return true;
}
