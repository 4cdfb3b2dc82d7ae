#include "model/results/ColumnValues.h"

#include "core/gel/Calibration.h"
#include "core/helpers/Euid.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/multimatch/GelComparison.h"
#include "core/gel/GelInfo.h"
#include "core/base/SaturatingCast.h"
#include "core/spot/Spot.h"
#include "core/multimatch/SuperSpot.h"
#include "model/results/GroupStatistics.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

namespace results {
namespace {

constexpr uint32_t kEditedByHand = 0x20000;
constexpr uint32_t kExportedToPicker = 0x02000000;

LabelLayoutReset g_labelLayoutReset = nullptr;

// The mean calibrated value of `axis` (0 pI, 1 MW) at the superspot's spots
// on the compared gels whose calibration has that axis.
float MeanCalibratedValue(const ComparedSuperSpot& superSpot, int axis)
{
    double sum = 0.0;
    int count = 0;
    for (int k = 0; k < superSpot.GetGelCount(); ++k) {
        Gel* gel = superSpot.GetGel(k);
        const Spot* spot = superSpot.SpotOnGel(k);
        if (gel == nullptr || spot == nullptr)
            continue;
        Calibration& calibration = gel->Info().GetCalibration();
        if (axis == 0 ? !calibration.HasIsoelectricAxis() : !calibration.HasMwAxis())
            continue;
        CalibrationPoint at;
        at.x = spot->x;
        at.y = spot->y;
        sum += calibration.Evaluate(calibration.AxisPosition(at, axis), axis);
        ++count;
    }
    return count > 0 ? static_cast<float>(sum / count) : -1.0f;
}

// Whether gel `a` comes before gel `b` in their experiment: by group, then
// within the group. A superspot keeps its members in an order of its own
// (by where the gels lie in memory), which a new session does not repeat;
// the superspot EUID names the first of two members on gels of the same
// name, and this order makes that the same member in every session.
bool ComesFirstInExperiment(const Gel& a, const Gel& b)
{
    GelGroup* groupA = a.Group();
    GelGroup* groupB = b.Group();
    if (groupA == nullptr || groupB == nullptr || groupA == groupB) {
        if (groupA == nullptr || groupB == nullptr)
            return groupA != nullptr;
        return groupA->IndexOf(&a) < groupA->IndexOf(&b);
    }
    return groupA->GetIndex() < groupB->GetIndex();
}

void AfterTextChanged()
{
    if (g_labelLayoutReset != nullptr)
        g_labelLayoutReset();
}

// "<x>.<y>" of a position, truncated and saturated as the EUID texts have
// them.
void AppendPosition(double x, double y, std::string& out)
{
    char text[32];  // two ints of at most 11 characters and the point
    char* end = std::to_chars(text, text + 16, SaturateTo<int>(x)).ptr;
    *end++ = '.';
    end = std::to_chars(end, text + sizeof text, SaturateTo<int>(y)).ptr;
    out.append(text, end);
}

int RoundedPixels(float value)
{
    return SaturateTo<int>(static_cast<long double>(value) + 0.5L);
}

}  // namespace

std::string SuperSpotIdText(const ComparedSuperSpot& superSpot)
{
    return SuperSpot::FormatId(&superSpot.Get(), nullptr);
}

std::string SuperSpotEuidText(const ComparedSuperSpot& superSpot)
{
    return GetSuperSpotEuid(&superSpot.Get());
}

std::string SuperSpotNameText(const ComparedSuperSpot& superSpot)
{
    return superSpot.Get().Name();
}

std::string SuperSpotAnnotationText(const ComparedSuperSpot& superSpot)
{
    return superSpot.Get().Annotation();
}

std::string SuperSpotUrlText(const ComparedSuperSpot& superSpot)
{
    return superSpot.Get().Url();
}

float SuperSpotMeanPi(const ComparedSuperSpot& superSpot)
{
    return MeanCalibratedValue(superSpot, 0);
}

float SuperSpotMeanMw(const ComparedSuperSpot& superSpot)
{
    return MeanCalibratedValue(superSpot, 1);
}

int SuperSpotGlobalFrequency(const ComparedSuperSpot& superSpot)
{
    int count = 0;
    for (int k = 0; k < superSpot.GetGelCount(); ++k) {
        const Gel* gel = superSpot.GetGel(k);
        if (gel != nullptr && !gel->IsAverageGel() && IsValidSpot(superSpot.SpotOnGel(k)))
            ++count;
    }
    return count;
}

// The three texts are stored together; each setter replaces one of them.
void SuperSpotNameSetter(const std::string& text, SuperSpot& superSpot, Gel*, Spot*)
{
    // A refusal was told; the cell shows the text that is stored.
    if (superSpot.SaveAnnotations(-1, text, superSpot.Annotation(), superSpot.Url()))
        AfterTextChanged();
}

void SuperSpotAnnotationSetter(const std::string& text, SuperSpot& superSpot, Gel*, Spot*)
{
    if (superSpot.SaveAnnotations(-1, superSpot.Name(), text, superSpot.Url()))
        AfterTextChanged();
}

void SuperSpotUrlSetter(const std::string& text, SuperSpot& superSpot, Gel*, Spot*)
{
    if (superSpot.SaveAnnotations(-1, superSpot.Name(), superSpot.Annotation(), text))
        AfterTextChanged();
}

LabelLayoutReset SetLabelLayoutReset(LabelLayoutReset reset)
{
    return std::exchange(g_labelLayoutReset, reset);
}

int SpotIdValue(Gel&, Spot& spot)
{
    return spot.id;
}

std::string SpotEuidText(Gel&, Spot& spot)
{
    return GetSpotEuid(&spot);
}

int SpotEditedFlag(Gel&, Spot& spot)
{
    return (spot.flags & kEditedByHand) != 0 ? 1 : 0;
}

int SpotPickedFlag(Gel&, Spot& spot)
{
    return (spot.flags & kExportedToPicker) != 0 ? 1 : 0;
}

int SpotXValue(Gel&, Spot& spot)
{
    return RoundedPixels(spot.x);
}

int SpotYValue(Gel&, Spot& spot)
{
    return RoundedPixels(spot.y);
}

int SpotRadiusValue(Gel&, Spot& spot)
{
    return RoundedPixels(spot.r);
}

float SpotCircularity(Gel& gel, Spot& spot)
{
    return static_cast<float>(spot.GetOutline(&gel).GetRoundness());
}

float SpotIntensityValue(Gel&, Spot& spot)
{
    if ((spot.flags & Spot::kNoIntensity) != 0)
        return -1.0f;
    return spot.GetNormalizedIntensity();
}

float SpotProteinMass(Gel& gel, Spot& spot)
{
    Calibration& calibration = gel.Info().GetCalibration();
    const float intensity = spot.GetNormalizedIntensity();
    if (!calibration.HasThirdAxis())
        return intensity;
    const bool noIntensity = (spot.flags & Spot::kNoIntensity) != 0;
    const float mass = calibration.Evaluate(noIntensity ? 0.0f : intensity, 2);
    return mass < 0.0f ? 0.0f : mass;
}

std::string GetSuperSpotEuid(const SuperSpot* superSpot)
{
    if (superSpot == nullptr)
        return FormatSuperSpotEuid(nullptr);
    std::vector<const SuperSpotEntry*> entries;
    for (const SuperSpotEntry& entry : superSpot->Entries()) {
        if (entry.gel != nullptr && superSpot->GetSpotOnGel(entry.gel) != nullptr)
            entries.push_back(&entry);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const SuperSpotEntry* a, const SuperSpotEntry* b) {
        return ComesFirstInExperiment(*a->gel, *b->gel);
    });
    std::vector<SuperSpotEuidMember> members;
    for (const SuperSpotEntry* entry : entries) {
        const Spot* spot = superSpot->GetSpotOnGel(entry->gel);
        members.push_back({entry->gel->GetEuid(), spot->x, spot->y, true, entry->gel->IsAverageGel()});
    }
    // A superspot without a real spot (estimated positions only) names no
    // spot at all.
    return FormatSuperSpotEuid(members.empty() ? nullptr : &members);
}

std::string GetSpotEuid(const Spot* spot)
{
    if (spot == nullptr || spot->gel == nullptr)
        return FormatSpotEuid(nullptr, 0.0, 0.0);
    return FormatSpotEuid(&spot->gel->GetEuid(), spot->x, spot->y);
}

void AppendSuperSpotEuid(const SuperSpot* superSpot, std::string& out)
{
    if (superSpot == nullptr) {
        out += FormatSuperSpotEuid(nullptr);
        return;
    }
    // The member that names the superspot: the counted one whose gel EUID
    // is smallest in byte order, on a tie the one whose gel comes first in
    // the experiment.
    bool anyMember = false;
    int counted = 0;
    const std::string* firstEuid = nullptr;
    const Spot* firstSpot = nullptr;
    const Gel* firstGel = nullptr;
    for (const SuperSpotEntry& entry : superSpot->Entries()) {
        const Spot* spot = superSpot->GetSpotOnGel(entry.gel);
        if (spot == nullptr || entry.gel == nullptr)
            continue;
        anyMember = true;
        const std::string& euid = entry.gel->GetEuid();
        if (entry.gel->IsAverageGel())
            continue;
        ++counted;
        if (firstEuid == nullptr || euid < *firstEuid ||
            (euid == *firstEuid && ComesFirstInExperiment(*entry.gel, *firstGel))) {
            firstEuid = &euid;
            firstSpot = spot;
            firstGel = entry.gel;
        }
    }
    if (!anyMember) {
        out += FormatSuperSpotEuid(nullptr);
        return;
    }
    if (firstEuid == nullptr) {
        // Members on average gels only: the formatter's text for that.
        const std::vector<SuperSpotEuidMember> uncounted{{std::string(), 0.0, 0.0, true, true}};
        out += FormatSuperSpotEuid(&uncounted);
        return;
    }
    out += "EU-";
    out += *firstEuid;
    out += '.';
    char text[16];
    out.append(text, std::to_chars(text, text + sizeof text, counted).ptr);
    out += '-';
    AppendPosition(firstSpot->x, firstSpot->y, out);
}

void AppendSpotEuid(const Spot* spot, std::string& out)
{
    if (spot == nullptr || spot->gel == nullptr) {
        out += FormatSpotEuid(nullptr, 0.0, 0.0);
        return;
    }
    out += "EU-";
    out += spot->gel->GetEuid();
    out += ".0-";
    AppendPosition(spot->x, spot->y, out);
}

}  // namespace results
