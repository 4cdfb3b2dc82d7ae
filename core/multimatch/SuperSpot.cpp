/*
 * Holds one group of matched spots as a list of entries sorted by gel address, where a value is
 * either the address of a spot or an estimated position packed into an odd number. Lookups are
 * binary searches and insertions go where the search says, so that order has to be kept. Entry
 * changes are reported to the owner as an old and a new value, with 0 for none. The mean intensity
 * and the estimated spot are computed from the entries. Names and annotations go through an
 * exchangeable metadata service, and ids and labels are formatted from the spot, the superspot and
 * the experiment.
 */
#include "core/multimatch/SuperSpot.h"

#include "core/database/DatabaseManager.h"
#include "core/gel/Gel.h"
#include "core/journal/JournaledExperiment.h"
#include "core/journal/ObjectInfoRecord.h"
#include "core/journal/StoredChange.h"
#include "core/match/MatchContext.h"
#include "core/multimatch/MultiMatchContext.h"
#include "core/spot/Spot.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Gels are ordered by address: any total order does, and this one costs
// nothing.
bool GelBefore(const Gel* a, const Gel* b)
{
    // std::less is a total order even for pointers into unrelated objects, which the built-in <
    // does not promise.
    return std::less<const Gel*>()(a, b);
}

// A gel that belongs to no MFA set counts as its own IPS gel.
bool IsOwnIpsGel(Gel& gel)
{
    Gel* ips = gel.GetIpsGel();
    return ips == nullptr || ips == &gel;
}

// Null spots count neither in the sum nor in the divisor: 10, null, 20 gives 15. A list without
// spots gives -1.
float ArithmeticMean(std::span<Spot* const> spots)
{
    double sum = 0;
    int n = 0;
    for (const Spot* spot : spots) {
        if (spot == nullptr)
            continue;
        sum += spot->GetIntensity();
        ++n;
    }
    return n > 0 ? static_cast<float>(sum / n) : -1.0f;
}

// Never null, since SetGroupAverageIntensity puts the arithmetic mean in place of null;
// GroupAverageIntensity therefore calls it unchecked.
GroupAverageIntensityFunction g_groupAverage = &ArithmeticMean;
// May be null, in which case texts live only in the superspot. The object is not deleted here, so
// it must outlive its use.
SuperSpotMetadata* g_metadata = nullptr;

// The superspot's experiment as its journal knows it, or null.
JournaledExperiment* JournalOf(const SuperSpot& superSpot)
{
    MultiMatchContext* context = MultiMatchContextOf(superSpot.GetExperiment());
    return context != nullptr ? &context->MultiMatchJournal() : nullptr;
}

// The services of the superspot's experiment, or null.
CoreServices* ServicesOf(const SuperSpot& superSpot)
{
    const JournaledExperiment* experiment = JournalOf(superSpot);
    return experiment != nullptr ? experiment->OwnerServices() : nullptr;
}

// The legacy texts of a superspot: object type "SUPER_SPOT", the superspot's
// database id.
class SuperSpotInfo : public ObjectInfoRecord {
public:
    explicit SuperSpotInfo(const SuperSpot& superSpot)
        : ObjectInfoRecord(ServicesOf(superSpot), "SUPER_SPOT"),
          superSpot_(superSpot)
    {
    }
    // Superspot ids are unique in the database and their texts are stored
    // without an experiment (older databases wrote one): any experiment
    // matches.
    int GetExperimentId() const override { return -1; }
    int GetObjectId() const override { return superSpot_.DatabaseId(); }

private:
    // A reference, so a record must not outlive its superspot.
    const SuperSpot& superSpot_;
};

}  // namespace

SuperSpot::SuperSpot(SuperSpotOwner* owner) : owner_(owner)
{
    // Spot records reach the superspot they link to through this conversion.
    static const bool linkInstalled = [] {
        // Runs once, when the first superspot is constructed; the initialisation of a static local
        // is thread-safe.
        InstallSpotGroupLinkOf([](SuperSpot* superSpot) -> SpotGroupLink* { return superSpot; });
        return true;
    }();
    (void)linkInstalled;
}

SuperSpot::~SuperSpot()
{
    ++SelectionChangeCounter();
}

// The set lowest bit tells a position from a spot address, which is even. Of the 32 bits, x keeps
// 15 and y 16, so x must lie within -16384..16383 and y within -32768..32767 to come back
// unchanged. For (100.4, 50.6), px is 100 and py 51, the word is 13107303, and unpacking gives
// (100, 51).
uintptr_t SuperSpot::PackPosition(float x, float y)
{
    // Truncation toward zero of x + 0.5, as the stored form always had it.
    const auto px = static_cast<int32_t>(std::trunc(static_cast<double>(x) + 0.5));
    // Negative halves do not round to the nearest number: -2.6 + 0.5 is -2.1, which becomes -2.
    const auto py = static_cast<int32_t>(std::trunc(static_cast<double>(y) + 0.5));
    const uint32_t word = (((static_cast<uint32_t>(px) << 16) | (static_cast<uint32_t>(py) & 0xFFFFu)) << 1) | 1u;
    return word;
}

void SuperSpot::UnpackPosition(uintptr_t value, float& x, float& y)
{
    // The signed type makes the shift by 17 carry the sign of x along; y gets its sign back
    // through int16_t.
    const auto word = static_cast<int32_t>(static_cast<uint32_t>(value));
    x = static_cast<float>(word >> 17);
    y = static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(word) >> 1)));
}

// Returns the entry's index, or the complement of the place where the gel would be inserted. The
// complement is always negative, so a miss at place 0 (-1) differs from a hit at index 0. With
// gels at addresses 10, 20 and 30, a search for 25 ends with low = 2 and returns -3, and ~(-3) is
// 2 again.
int32_t SuperSpot::FindGelIndex(const Gel* gel) const
{
    int32_t low = 0;
    int32_t high = entries_.Count() - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        const Gel* g = entries_[middle].gel;
        if (g == gel)
            return middle;
        if (GelBefore(g, gel))
            low = middle + 1;
        else
            high = middle - 1;
    }
    return ~low;
}

void SuperSpot::ResizeEntries(int32_t n, const SuperSpotEntry& fill)
{
    const int32_t before = entries_.Count();
    // The entries to be cut off are reported before SetSize, while their values can still be read.
    for (int32_t i = n; i < before; ++i)
        TellOwner(entries_[i].gel, entries_[i].value, 0);
    entries_.SetSize(n, fill);
    // Each new slot is reported as a copy of `fill`. Nothing is sorted here, so gel lookups work
    // again only once the entries are in gel order.
    for (int32_t i = before; i < n; ++i)
        TellOwner(fill.gel, 0, fill.value);
}

void SuperSpot::InsertEntryAt(int32_t index, const SuperSpotEntry& entry)
{
    entries_.InsertAt(index, entry);
    TellOwner(entry.gel, 0, entry.value);
}

void SuperSpot::RemoveEntryAt(int32_t index)
{
    // A copy, not a reference: after RemoveAt the same place holds the next entry or none.
    const SuperSpotEntry entry = entries_[index];
    entries_.RemoveAt(index);
    TellOwner(entry.gel, entry.value, 0);
}

// Adds a value for a gel that has none yet. An existing entry is never replaced, not even an
// estimated position, which has to be removed first for a real spot to take its place.
bool SuperSpot::AddSpot(Gel* gel, uintptr_t value)
{
    MarkMeanStale();
    if (value == 0)
        return false;
    const int32_t index = FindGelIndex(gel);
    if (index >= 0)
        return false;
    InsertEntryAt(~index, {gel, value});
    return true;
}

void SuperSpot::RemoveGel(const Gel* gel)
{
    MarkMeanStale();
    const int32_t index = FindGelIndex(gel);
    if (index >= 0)
        RemoveEntryAt(index);
}

void SuperSpot::RemoveEstimatedPositions()
{
    // Backwards, because a removal shifts only the entries after it, which have been looked at
    // already. The mean stays valid, since positions take no part in it.
    for (int32_t i = entries_.Count() - 1; i >= 0; --i) {
        if (IsPackedPosition(entries_[i].value))
            RemoveEntryAt(i);
    }
}

Spot* SuperSpot::GetSpotOnGel(const Gel* gel) const
{
    const int32_t index = FindGelIndex(gel);
    if (index < 0)
        return nullptr;
    // The value has to be tested before the cast, as a packed position is no address. Null
    // therefore means either no entry or only an estimated position.
    const uintptr_t value = entries_[index].value;
    return IsPackedPosition(value) ? nullptr : reinterpret_cast<Spot*>(value);
}

bool SuperSpot::GetEstimatedPosition(const Gel* gel, float& x, float& y) const
{
    const int32_t index = FindGelIndex(gel);
    if (index < 0 || !IsPackedPosition(entries_[index].value))
        return false;
    UnpackPosition(entries_[index].value, x, y);
    return true;
}

void SuperSpot::RebaseSpot(const Gel* gel, uintptr_t oldBase, std::size_t count, Spot* newBase)
{
    const int32_t index = FindGelIndex(gel);
    if (index < 0)
        return;
    uintptr_t& value = entries_[index].value;
    // Zero and packed positions are not addresses and must not be shifted. The gel stays the same,
    // so the entry keeps its place in the order.
    if (value != 0 && !IsPackedPosition(value)) {
        const uintptr_t before = value;
        value = RebaseSpotAddress(value, oldBase, count, newBase);
        TellOwner(gel, before, value);
    }
}

int32_t SuperSpot::CountSpots(bool skipAverageGels) const
{
    int32_t n = 0;
    for (const SuperSpotEntry& e : entries_) {
        if (e.value == 0 || IsPackedPosition(e.value))
            continue;
        // An entry without a gel cannot be an average gel's and is counted.
        if (skipAverageGels && e.gel != nullptr && e.gel->IsAverageGel())
            continue;
        ++n;
    }
    return n;
}

// The geometric mean over the gels that are their own IPS gel: intensities 100 and 400 give 200,
// where the arithmetic mean would be 250. Any cached value from 0 up is returned as it is, so a
// changed intensity shows only after MarkMeanStale.
float SuperSpot::GetMeanIntensity()
{
    if (meanIntensity_ >= 0.0f)
        return meanIntensity_;
    double logSum = 0;
    int k = 0;
    for (const SuperSpotEntry& e : entries_) {
        if (e.value == 0 || IsPackedPosition(e.value) || e.gel == nullptr || !IsOwnIpsGel(*e.gel))
            continue;
        const float v = reinterpret_cast<const Spot*>(e.value)->GetIntensity();
        // Written as a negation so that NaN is left out along with zero and negative values, which
        // have no usable logarithm.
        if (!(v > 0.0f))
            continue;
        logSum += std::log(static_cast<double>(v));
        ++k;
    }
    // Without any usable spot the mean is 0, which is cached like any other result.
    meanIntensity_ = k > 0 ? static_cast<float>(std::exp(logSum / k)) : 0.0f;
    return meanIntensity_;
}

// Averages the position and radius of the group's active spots, seen from the reference gel. With
// no entries at all `out` is left untouched; when too few gels have a spot it has already been
// reset, so it is only meaningful after true.
bool SuperSpot::EstimateSpot(Spot& out, std::span<Gel* const> gels, Gel* referenceGel, int minimumShare,
                             bool withIntensity) const
{
    if (entries_.IsEmpty())
        return false;
    out.x = out.y = out.r = 0.0f;
    out.intensity = 0.0f;
    out.active = true;
    double sx = 0;
    double sy = 0;
    double sr = 0;
    int total = 0;
    std::vector<Spot*> counted;
    for (Gel* gel : gels) {
        if (gel == nullptr || gel->IsAverageGel())
            continue;
        ++total;
        Spot* spot = GetSpotOnGel(gel);
        if (spot == nullptr || !spot->active)
            continue;
        float x = spot->x;
        float y = spot->y;
        if (gel != referenceGel && owner_ != nullptr && referenceGel != nullptr)
            // Without a transform the spot's own position stands in.
            static_cast<void>(owner_->TransformPoint(*gel, *referenceGel, x, y));
        // The gradient value is added after the transform and to x alone, for the reference gel's
        // own spot too.
        sx += x + gel->GetPuzzleGradientValue();
        sy += y;
        sr += spot->r;
        counted.push_back(spot);
    }
    const auto count = static_cast<int64_t>(counted.size());
    // The share is a percentage of the non-average gels given. With spots on 2 of 5 gels a minimum
    // of 40 passes (200 against 200) and 41 fails (200 against 205). The 64-bit products cannot
    // overflow.
    if (count == 0 || count * 100 < static_cast<int64_t>(total) * minimumShare)
        return false;
    out.x = static_cast<float>(sx / static_cast<double>(count));
    out.y = static_cast<float>(sy / static_cast<double>(count));
    out.r = static_cast<float>(sr / static_cast<double>(count));
    if (withIntensity)
        out.intensity = GroupAverageIntensity(counted);
    return true;
}

// Gives gels without an entry the estimated position, which is in the reference gel's coordinates.
// The result is the number of gels with a real spot, whether or not positions were added. Unlike
// in EstimateSpot, inactive spots count here.
int SuperSpot::AddEstimatedPositions(const Spot& estimated, std::span<Gel* const> gels, Gel* referenceGel,
                                     int minimumShare)
{
    int total = 0;
    int found = 0;
    for (Gel* gel : gels) {
        if (gel == nullptr || gel->IsAverageGel())
            continue;
        ++total;
        if (GetSpotOnGel(gel) != nullptr)
            ++found;
    }
    if (static_cast<int64_t>(found) * 100 < static_cast<int64_t>(minimumShare) * total)
        return found;
    for (Gel* gel : gels) {
        if (gel == nullptr || gel->IsAverageGel())
            continue;
        // Searched anew for each gel, because every insertion shifts the places behind it.
        const int32_t index = FindGelIndex(gel);
        if (index >= 0)
            continue;
        float x = estimated.x;
        float y = estimated.y;
        if (gel != referenceGel) {
            // A gel that cannot be reached by a transform gets no entry; untransformed coordinates
            // would put the position in the wrong gel's system.
            if (owner_ == nullptr || referenceGel == nullptr || !owner_->TransformPoint(*referenceGel, *gel, x, y))
                continue;
        }
        MarkMeanStale();
        InsertEntryAt(~index, {gel, PackPosition(x, y)});
    }
    return found;
}

void SuperSpot::SetTexts(std::string name, std::string annotation, std::string url)
{
    name_ = std::move(name);
    annotation_ = std::move(annotation);
    url_ = std::move(url);
}

void SuperSpot::ReadAnnotations()
{
    name_.clear();
    annotation_.clear();
    url_.clear();
    if (g_metadata == nullptr)
        return;
    // Each text is the first non-empty one of its kind, so the three may come from different
    // values: ("A", "", "") followed by ("B", "c", "") gives the name A and the annotation c.
    for (const SuperSpotAnnotationValue& value : g_metadata->ReadValues(databaseId_, annotationKeyId_)) {
        if (name_.empty() && !value.text.empty())
            name_ = value.text;
        if (annotation_.empty() && !value.comment.empty())
            annotation_ = value.comment;
        if (url_.empty() && !value.urlSuffix.empty())
            url_ = value.urlSuffix;
        if (!name_.empty() && !annotation_.empty() && !url_.empty())
            break;
    }
}

bool SuperSpot::SaveAnnotations(int operation, const std::string& name, const std::string& annotation,
                                const std::string& url)
{
    if (g_metadata == nullptr) {
        SetTexts(name, annotation, url);
        return true;
    }
    // -1 means the key is not known yet. Once found it is kept for later saves; when there is
    // none, the texts are kept in memory only and the save still succeeds.
    if (annotationKeyId_ == -1) {
        const std::optional<int32_t> key = g_metadata->FindDescriptionKey();
        if (!key) {
            SetTexts(name, annotation, url);
            return true;
        }
        annotationKeyId_ = *key;
    }
    const std::vector<SuperSpotAnnotationValue> values{{name, annotation, url, 0}};
    // Stored whether or not the superspot had the annotation before: texts
    // kept only in the cache would be gone when the experiment is opened
    // again. An edit of its own belongs to the superspot's experiment, whose
    // operation history lists and undoes it.
    const JournaledExperiment* experiment = JournalOf(*this);
    // The store comes before SetTexts, so a failure leaves memory and storage in agreement.
    // Without a journal the experiment id passed is 0.
    if (!g_metadata->Store(operation, experiment != nullptr ? experiment->DatabaseId() : 0, databaseId_,
                           annotationKeyId_, values))
        return false;  // the texts stay what is stored
    SetTexts(name, annotation, url);
    return true;
}

// Loads nothing: it deletes the stored texts and empties those in memory. On failure the texts set
// aside at the start are put back.
bool SuperSpot::LoadAnnotations(int operation)
{
    std::string name = std::move(name_);
    std::string annotation = std::move(annotation_);
    std::string url = std::move(url_);
    // A moved-from string has an unspecified value, so each one is cleared explicitly.
    name_.clear();
    annotation_.clear();
    url_.clear();
    SuperSpotInfo record(*this);
    if (StoreAnnotation(record, operation))
        return true;
    // Still stored: the texts stay in memory too.
    SetTexts(std::move(name), std::move(annotation), std::move(url));
    return false;
}

bool SuperSpot::StoreAnnotation(ObjectInfoRecord& record, int operation)
{
    const auto endKeys = [&record](int under) {
        for (const char* key : {"NAME", "ANNOT", "URL"})
            if (!record.DeleteKey(under, 0, std::string(key)))
                return false;  // reported; the work around it fails
        return true;
    };
    // An operation from 0 up belongs to the caller, who also decides what becomes of it after a
    // failure. A negative one makes the deletion a change of its own below.
    if (operation >= 0)
        return endKeys(operation);
    // The change belongs to the superspot's experiment, whatever the
    // record's rows carry; all three keys end, or none.
    const MatchContext* context = MatchContextOf(GetExperiment());
    DatabaseManager* db = context != nullptr && context->MatchDatabase() != nullptr ? context->MatchDatabase()
                                                                                    : record.Database();
    StoredChange change(db, "MODIFY_SPOT_ANNOT",
                        context != nullptr ? context->MatchExperimentId() : record.GetExperimentId());
    // The order matters: keys are deleted only under a change that has begun, and it is committed
    // only when all three deletions succeeded.
    return change.Begun() && endKeys(change.Operation()) && change.Commit();
}

SuperSpotMetadata* GetSuperSpotMetadata()
{
    return g_metadata;
}

SuperSpotMetadata* SetSuperSpotMetadata(SuperSpotMetadata* metadata)
{
    // Returns the previous service, so that a caller can put it back later.
    return std::exchange(g_metadata, metadata);
}

namespace {

int32_t DisplayIdOfSpot(const Spot& spot)
{
    // A spot without a superspot id shows its own id negated, which keeps the two kinds of number
    // apart.
    const int32_t linked = spot.GetSuperSpotId();
    return linked != 0 ? linked : -spot.id;
}

}  // namespace

int32_t SuperSpot::GetDisplayId(const Spot* spot) const
{
    return spot != nullptr ? DisplayIdOfSpot(*spot) : databaseId_;
}

std::string SuperSpot::FormatId(const SuperSpot* superSpot, const Spot* spot)
{
    // The spot decides when both are given; with neither the id is 0. In experiment 12 with
    // multi-match ids shown, a spot linked to superspot 5 reads "12_5" and an unlinked spot 17
    // reads "12_*17".
    const int64_t id = spot != nullptr ? DisplayIdOfSpot(*spot) : (superSpot != nullptr ? superSpot->DatabaseId() : 0);
    Experiment* experiment = superSpot != nullptr ? superSpot->GetExperiment() : nullptr;
    if (experiment == nullptr && spot != nullptr && spot->gel != nullptr)
        experiment = spot->gel->GetExperiment();
    MultiMatchContext* context = MultiMatchContextOf(experiment);
    std::string text;
    if (context != nullptr && context->ShowsMultiMatchIds())
        text = std::to_string(context->MultiMatchJournal().DatabaseId()) + "_";
    // 64-bit so that the negation of the smallest id cannot overflow.
    return id < 0 ? text + "*" + std::to_string(-id) : text + std::to_string(id);
}

std::string FormatSpotLabel(const SuperSpot* superSpot, const Spot* spot, bool intensityLabels)
{
    // Tested first, so such a spot has no label even when the superspot has a name.
    if (spot != nullptr && (spot->flags & Spot::kNoIntensity) != 0)
        return {};
    if (spot != nullptr && intensityLabels) {
        char buffer[64];
        // Six decimals, as in "i: 1.500000". The largest float has 39 digits before the point, so
        // with sign and decimals it takes 47 characters and fits the buffer.
        std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(spot->GetNormalizedIntensity()));
        return std::string("i: ") + buffer;
    }
    std::string label = superSpot != nullptr ? superSpot->Name() : std::string();
    if (label.empty())
        label = SuperSpot::FormatId(superSpot, spot);
    return label;
}

GroupAverageIntensityFunction SetGroupAverageIntensity(GroupAverageIntensityFunction function)
{
    // Null brings the arithmetic mean back; the function in use before is returned.
    return std::exchange(g_groupAverage, function != nullptr ? function : &ArithmeticMean);
}

float GroupAverageIntensity(std::span<Spot* const> spots)
{
    return g_groupAverage(spots);
}
