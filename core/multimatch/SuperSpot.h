#pragma once

#include "core/base/DynArray.h"
#include "core/spot/SpotHost.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class Experiment;
class Gel;
class ObjectInfoRecord;
class SuperSpot;
struct Spot;

// One value of a metadata annotation as the superspot texts use it.
struct SuperSpotAnnotationValue {
    std::string text;       // the name
    std::string comment;    // the annotation text
    std::string urlSuffix;  // the URL
    int state = 0;
};

// What the superspot texts need of the metadata layer (superspots are its
// entity 5), which installs it at start-up; without it the texts live in
// memory only.
class SuperSpotMetadata {
public:
    virtual ~SuperSpotMetadata() = default;
    // The id of the superspots' key "Description"; none when there is none.
    virtual std::optional<int32_t> FindDescriptionKey() = 0;
    // The values of the superspot's cached annotation of the key, in order.
    virtual std::vector<SuperSpotAnnotationValue> ReadValues(int32_t superSpotId, int32_t keyId) = 0;
    // Whether that annotation is marked present (stored).
    virtual bool IsPresent(int32_t superSpotId, int32_t keyId) = 0;
    // Stores the values under the operation (its own "MD_ANNOT_MODIFY" when
    // the operation is negative, journaled for the experiment: superspot
    // rows carry none); the cached values follow once stored. False, with
    // nothing stored, at the first refusal (told by the database's dialog).
    [[nodiscard]] virtual bool Store(int operation, int32_t experimentId, int32_t superSpotId, int32_t keyId,
                                     const std::vector<SuperSpotAnnotationValue>& values) = 0;
    // Replaces the cached values only.
    virtual void SetValues(int32_t superSpotId, int32_t keyId, const std::vector<SuperSpotAnnotationValue>& values) = 0;
};
SuperSpotMetadata* GetSuperSpotMetadata();
// Installs one the caller keeps alive (null removes it); the previous one.
SuperSpotMetadata* SetSuperSpotMetadata(SuperSpotMetadata* metadata);

// What a superspot needs of the container that holds it: the experiment,
// and the pair matches that map positions between gels.
class SuperSpotOwner {
public:
    virtual ~SuperSpotOwner() = default;
    virtual Experiment* GetExperiment() const = 0;
    // Maps (x, y) from gel `from` onto gel `to` through their pair match;
    // false, with the position unchanged, when the two gels have none.
    [[nodiscard]] virtual bool TransformPoint(Gel& from, Gel& to, float& x, float& y) const = 0;
    // The value of a superspot's entry on `gel` changed from `before` to
    // `after` (0: no entry), so that an owner can keep an index of its
    // spots current. Copies of a superspot report to the same owner.
    virtual void OnSuperSpotEntryChanged(const SuperSpot& superSpot, const Gel* gel, uintptr_t before,
                                         uintptr_t after)
    {
        (void)superSpot, (void)gel, (void)before, (void)after;
    }
};

// One entry of a superspot: a gel and a pointer-sized value that is 0, the
// address of a Spot of that gel (even), or a packed estimated position
// (odd).
struct SuperSpotEntry {
    Gel* gel = nullptr;
    uintptr_t value = 0;
};

// SuperSpot: one protein followed across the gels of an experiment, with at
// most one entry per gel, sorted by gel address so that lookups are binary
// searches. A gel where the protein was not detected may hold an estimated
// position instead of a spot (memory only; never stored).
//
// Estimated positions are packed into the value: X = trunc(x + 0.5) in 15
// bits (-16384..16383) and Y = trunc(y + 0.5) in 16 bits, as
// ((X << 16 | (Y & 0xFFFF)) << 1) | 1 of a 32-bit word, so they are never 0
// and never even.
//
// The mean intensity is cached (-1 while stale) and every change of the
// entries makes it stale. Texts: name (NAME), annotation (ANNOT) and URL.
class SuperSpot final : public SpotGroupLink {
public:
    explicit SuperSpot(SuperSpotOwner* owner = nullptr);
    ~SuperSpot();
    SuperSpot(const SuperSpot&) = default;
    SuperSpot& operator=(const SuperSpot&) = default;

    static uintptr_t PackPosition(float x, float y);
    static void UnpackPosition(uintptr_t value, float& x, float& y);
    static bool IsPackedPosition(uintptr_t value) { return (value & 1u) != 0; }

    // ---- Entries ----------------------------------------------------------

    int32_t Count() const { return entries_.Count(); }
    const SuperSpotEntry& Entry(int32_t index) const { return entries_[index]; }
    std::span<const SuperSpotEntry> Entries() const { return {entries_.begin(), entries_.end()}; }

    // Capacity max(2 x capacity, n); new entries take `fill`.
    void ResizeEntries(int32_t n, const SuperSpotEntry& fill = SuperSpotEntry{});
    // The gel's index, or the one's complement of its insertion point (-1
    // for an empty array).
    int32_t FindGelIndex(const Gel* gel) const;
    void InsertEntryAt(int32_t index, const SuperSpotEntry& entry);
    void RemoveEntryAt(int32_t index);
    // False (mean still made stale) for a null value or a gel that has an
    // entry already.
    bool AddSpot(Gel* gel, uintptr_t value);
    bool AddSpot(Gel* gel, Spot* spot) { return AddSpot(gel, reinterpret_cast<uintptr_t>(spot)); }
    void RemoveGel(const Gel* gel);
    void RemoveEstimatedPositions();
    // The gel's spot; null without an entry or for an estimated position.
    Spot* GetSpotOnGel(const Gel* gel) const;
    [[nodiscard]] bool GetEstimatedPosition(const Gel* gel, float& x, float& y) const;
    // The gel's spot address moves from the old spot buffer (`count`
    // records at `oldBase`, already freed) to the same index of the new one.
    void RebaseSpot(const Gel* gel, uintptr_t oldBase, std::size_t count, Spot* newBase);
    int32_t CountSpots(bool skipAverageGels) const;

    // ---- Intensity and estimation ------------------------------------------

    // Geometric mean of the intensities above 0 of the spots on IPS gels (a
    // gel outside an MFA set counts as its own); 0 without any. Cached.
    float GetMeanIntensity();
    void MarkMeanStale() { meanIntensity_ = -1.0f; }

    // The superspot's position on the reference gel, from its active spots
    // on the non-average gels of the list (mapped through the pair matches):
    // true when at least `minimumShare` percent of those gels hold one.
    [[nodiscard]]
    bool EstimateSpot(Spot& out, std::span<Gel* const> gels, Gel* referenceGel, int minimumShare,
                      bool withIntensity) const;
    // Adds estimated positions on the gels of the list that have no entry,
    // when enough gels hold a spot; the number of gels that do.
    int AddEstimatedPositions(const Spot& estimated, std::span<Gel* const> gels, Gel* referenceGel,
                              int minimumShare);

    // ---- Identity and texts ------------------------------------------------

    SuperSpotOwner* Owner() const { return owner_; }
    void SetOwner(SuperSpotOwner* owner) { owner_ = owner; }
    Experiment* GetExperiment() const { return owner_ != nullptr ? owner_->GetExperiment() : nullptr; }
    int32_t DatabaseId() const { return databaseId_; }
    void SetDatabaseId(int32_t id) { databaseId_ = id; }
    bool IsActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    int32_t AnnotationKeyId() const { return annotationKeyId_; }
    void SetAnnotationKeyId(int32_t id) { annotationKeyId_ = id; }
    uintptr_t SortKey() const { return sortKey_; }
    void SetSortKey(uintptr_t key) { sortKey_ = key; }

    const std::string& Name() const { return name_; }
    const std::string& Annotation() const { return annotation_; }
    const std::string& Url() const { return url_; }

    // ---- What its spots need of it (SpotGroupLink) --------------------------

    int32_t LinkedDatabaseId() const override { return databaseId_; }
    bool IsLinkActive() const override { return active_; }
    Spot* LinkedSpotOnGel(const Gel* gel) const override { return GetSpotOnGel(gel); }
    float LinkedMeanIntensity() override { return GetMeanIntensity(); }
    void RebaseLinkedSpot(const Gel* gel, uintptr_t oldBase, std::size_t count, Spot* newBase) override
    {
        RebaseSpot(gel, oldBase, count, newBase);
    }
    void SetTexts(std::string name, std::string annotation, std::string url);

    // The texts from the "Description" metadata annotation: the first
    // non-empty text, comment and URL suffix among its values.
    void ReadAnnotations();
    // Stores the texts as the one value of the "Description" annotation
    // under the operation (its own "MD_ANNOT_MODIFY" when negative), making
    // the annotation on the first save, and sets them once stored. False,
    // with the old texts kept, when the store refused them (told by the
    // database's dialog). Without a metadata layer or a "Description" key
    // the texts change in memory only.
    [[nodiscard]] bool SaveAnnotations(int operation, const std::string& name, const std::string& annotation,
                                       const std::string& url);
    [[nodiscard]] bool SetAnnotationName(int operation, const std::string& text)
    {
        return SaveAnnotations(operation, text, annotation_, url_);
    }
    [[nodiscard]] bool SetAnnotationUrl(int operation, const std::string& text)
    {
        return SaveAnnotations(operation, name_, annotation_, text);
    }
    [[nodiscard]] bool SetAnnotationComment(int operation, const std::string& text)
    {
        return SaveAnnotations(operation, name_, text, url_);
    }
    // Empties the texts and ends the stored legacy texts (NAME, ANNOT, URL
    // of object type "SUPER_SPOT"); false, with the texts kept, when an
    // ending was refused (under the caller's operation its work fails).
    [[nodiscard]] bool LoadAnnotations(int operation);
    // Ends the record's NAME, ANNOT and URL under the operation, or under its
    // own "MODIFY_SPOT_ANNOT" (committed) when the operation is negative;
    // false when an ending or the commit was refused.
    [[nodiscard]] bool StoreAnnotation(ObjectInfoRecord& record, int operation);

    // The number shown for the superspot: without a spot its database id;
    // with one, the id of the superspot the spot links to, or the negated
    // spot id when the spot links to none.
    int32_t GetDisplayId(const Spot* spot = nullptr) const;
    // Identifier text of a superspot or, through its link, of a spot: the
    // display id, or "*" and the spot's id for a spot without superspot
    // (57, *12). When the experiment shows database ids, its id and "_"
    // come first (3_57).
    static std::string FormatId(const SuperSpot* superSpot, const Spot* spot);

private:
    void TellOwner(const Gel* gel, uintptr_t before, uintptr_t after) const
    {
        if (owner_ != nullptr && before != after)
            owner_->OnSuperSpotEntryChanged(*this, gel, before, after);
    }

    DynArray<SuperSpotEntry> entries_;
    SuperSpotOwner* owner_ = nullptr;
    std::string name_;
    std::string url_;
    std::string annotation_;
    float meanIntensity_ = -1.0f;
    bool active_ = true;
    int32_t annotationKeyId_ = -1;
    int32_t databaseId_ = 0;
    uintptr_t sortKey_ = 0;
};

// The label of a spot in the gel views: empty for a spot without intensity
// (flag 0x80); "i: " and the normalized intensity with intensity labels;
// else the superspot's name, or its identifier text.
std::string FormatSpotLabel(const SuperSpot* superSpot, const Spot* spot, bool intensityLabels);

// The average intensity of a group's spots, as the results table forms it
// (negative when it cannot be formed). The results layer installs its own;
// the default is the arithmetic mean of the spots' intensities.
using GroupAverageIntensityFunction = float (*)(std::span<Spot* const> spots);
GroupAverageIntensityFunction SetGroupAverageIntensity(GroupAverageIntensityFunction function);
float GroupAverageIntensity(std::span<Spot* const> spots);
