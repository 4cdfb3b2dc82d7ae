#pragma once

#include "core/spot/DetailedSpot.h"
#include "core/base/LazyObject.h"
#include "core/spot/Spot.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class Gel;
class OutlinePolygon;
class SpotHost;

// SpotSource: read access to a gel's spots by index, for computations that
// need nothing else of the list.
class SpotSource {
public:
    // The spot at the index (below GetCount(); not checked).
    virtual Spot* ItemAt(int index) = 0;
    virtual int GetCount() = 0;

protected:
    ~SpotSource() = default;
};

// SpotList: the spots of one gel as one contiguous array of Spot records,
// loaded from the gel's stored rows (positions only; outlines come one spot
// at a time) on first access.
//
// Superspots and match vectors keep the addresses of the records. The
// buffer grows by doubling (capacity max(2 x capacity, n)); when an append
// makes it move, the records are moved (outlines go along, nothing is deep
// copied) and every superspot entry and vector that pointed into the old
// buffer is rebased to the same index of the new one: superspot entries are
// found through the spots' links to their superspots, the rest through the
// gel, which tells its experiment (Experiment::OnSpotArrayMoved).
//
// Stored spots are numbered 1, 2, 3 ... in list order. Every reading
// operation loads the list first.
class SpotList : public LazyObject, public SpotSource {
public:
    SpotList() = default;
    ~SpotList();

    Gel* GetGel() const { return gel_; }
    // The gel that holds the list, as what the list needs of it; the gel
    // gives itself when it is made.
    SpotHost* Host() const { return host_; }
    void SetHost(SpotHost* host, Gel* gel)
    {
        host_ = host;
        gel_ = gel;
    }

    // ---- Access (loads first) -----------------------------------------------

    Spot* ItemAt(int index) override;
    int GetCount() override;
    // The spots in list order.
    std::span<Spot> Spots();
    Spot& operator[](int index) { return *ItemAt(index); }
    // Without loading: the array as it is (for the loader and tests).
    std::span<Spot> LoadedSpots() { return spots_; }
    std::size_t Capacity() const { return spots_.capacity(); }

    // ---- Growth -------------------------------------------------------------

    // Appends a copy of the spot (its outline and set marks included) with
    // the list's gel and returns the new record. With `noRebase` nothing
    // that points into the array is rebased when it moves: only for callers
    // that fill a list nothing refers to yet.
    Spot* AppendSpot(const Spot& spot, bool noRebase = false);
    // The same, taking over the spot's outline instead of copying it.
    Spot* AppendSpot(Spot&& spot, bool noRebase = false);
    // For the row loader, which runs while a query is open: appends (with
    // rebasing) without loading the list first.
    Spot* AppendStoredSpot(Spot&& spot);
    // n records; new ones are copies of `fill`. A larger n than the capacity
    // grows it to max(2 x capacity, n), moving the records, and rebases what
    // points into the old buffer.
    void SetCount(int n, const Spot& fill);
    // Destroys every record and makes n fresh ones (capacity = count = n).
    void Reset(int n);
    // Empty and loaded: the gel has no spots (nothing is stored).
    void Clear();

    // ---- Look-up and selection (load first) -----------------------------------

    // The spot with that id: from index id - 1 forward, then backward.
    Spot* FindById(int id);
    // The same over the records as they are, without loading.
    Spot* FindLoadedById(int id);
    // The spot under the point: a loaded outline that contains it wins at
    // once; otherwise the nearest centre with (x - cx)^2 + (y - cy)^2
    // (truncated) strictly below r^2 and below 1,000,000.
    Spot* FindSpotAt(int x, int y, bool activeOnly);
    // Selects every eligible spot whose centre lies strictly inside.
    void SelectInRect(int x, int y, int width, int height, bool activeOnly);
    void InvertSelection(bool activeOnly);
    void DeselectAll();
    int CountSelected();
    int CountActiveSpots();
    // Manual activation of the selected spots; the spots whose flags changed
    // are appended to `changed`.
    void SetManualActiveForSelected(bool on, std::vector<Spot*>& changed);

    // ---- Crop flags -------------------------------------------------------------

    // Sets kOutsideCrop on the spots whose truncated centre the polygon does
    // not contain and clears it on the others; the number inside. A polygon
    // open for editing changes nothing and gives 0.
    int ApplyCropPolygon(const OutlinePolygon& polygon);
    // The same test over detected spots, each centre shifted by (dx, dy).
    static int ApplyCropFlags(const OutlinePolygon& polygon, std::span<DetailedSpot* const> spots, int dx, int dy);

    // Reads the stored positions again: with `append` they are appended (the
    // caller emptied the list), else the spots in the list are refreshed by
    // id. Then the crop and clip flags are set. The loaded state stays.
    void Reload(bool append);

    // Rebases what points into an old buffer of `count` records at
    // `oldBase`, which moved to `newBase`.
    void RebaseReferences(uintptr_t oldBase, std::size_t count, Spot* newBase);

protected:
    [[nodiscard]] bool DoLoad() override;
    void DoUnload() override;
    std::string GetLoadingText() const override;

private:
    Spot* Push(Spot&& spot, bool noRebase);
    // Grows the capacity to hold n records, rebasing unless `noRebase`.
    void Reserve(std::size_t n, bool noRebase);
    void ApplyGelFlags();
    // Eligible for rectangle selection and inversion.
    static bool IsEligible(const Spot& spot, bool activeOnly);

    std::vector<Spot> spots_;
    SpotHost* host_ = nullptr;
    Gel* gel_ = nullptr;
};

// Rebases the superspot entries of the gel's spots (found through each
// spot's link to its superspot) from the old buffer to the new one.
void RebaseSuperSpotEntries(const Gel* gel, std::span<Spot> spots, uintptr_t oldBase, Spot* newBase);
