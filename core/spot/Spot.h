#pragma once

#include "core/spot/SpotOutline.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class EditablePolygon;
class Gel;
class SuperSpot;

// Spot: the compact record of one protein spot of a gel, as a gel's spot list
// holds it: position and radius in pixels of the gel image (x the column, y
// the row), the raw quantified intensity (volume), the flag word and the
// active state derived from it, and the selection state.
//
// The active state follows one rule: a spot is active when none of the bits
// of kDeactivationMask is set, or when it was activated by hand
// (kManualActive). Every change of the flags goes through ChangeFlags or
// SetManualActive, which recompute it; the detectors clear `active` directly
// where a working spot is rejected without a reason bit.
//
// Superspot link: a pointer-sized word, 0 for none, the address of the
// SuperSpot that holds the spot (even), or (stored superspot id << 1) | 1
// while the superspots are not loaded.
//
// Outline: loaded from the database on first need (GetOutline) and owned by
// the record; a DetailedSpot points the record at its embedded outline
// instead, which it owns itself. Copying a record gives a record without
// outline (it loads again); assigning one copies the outline; moving one
// moves it, so that a growing spot array never copies outlines.
struct Spot {
    // Flag bits with a meaning outside detection.
    static constexpr uint32_t kOutsideCrop = 0x20;         // transient: centre outside the crop polygon
    static constexpr uint32_t kBelowIntensityLimit = 0x40;
    static constexpr uint32_t kNoIntensity = 0x80;         // no intensity to show in labels
    static constexpr uint32_t kDetected = 0x200;
    static constexpr uint32_t kManualInactive = 0x10000;
    static constexpr uint32_t kManualActive = 0x20000;
    static constexpr uint32_t kOutsideClipRange = 0x80000;  // transient
    static constexpr uint32_t kPicked = 0x2000000;
    // Bits that live in memory only: cleared before storing and on reading.
    static constexpr uint32_t kTransientFlags = kOutsideCrop | kOutsideClipRange;
    // A spot with any of these bits is inactive unless kManualActive is set.
    static constexpr uint32_t kDeactivationMask = 0x0189FB74;

    static bool IsActiveFlags(uint32_t flags)
    {
        return (flags & kDeactivationMask) == 0 || (flags & kManualActive) != 0;
    }

    Spot() = default;
    // Copies every field from id through gel and the set marks; no outline.
    Spot(const Spot& other);
    // Copies every field from id through gel, the set marks and the outline.
    Spot& operator=(const Spot& other);
    // Moves the outline along (a copy when `other` shows an embedded one).
    Spot(Spot&& other) noexcept;
    Spot& operator=(Spot&& other) noexcept;
    ~Spot();

    // A fresh record: id 0, flags 0, inactive, unselected, shown, no
    // superspot link, no gel, no outline, no set marks. Position, radius,
    // intensity and the work value stay.
    void Init();

    // Recomputes the active state from the flags.
    void UpdateActive() { active = IsActiveFlags(flags); }

    // Clears (clear = true) or sets the bits and recomputes the active state;
    // true when the flags changed.
    bool ChangeFlags(bool clear, uint32_t bits)
    {
        const uint32_t before = flags;
        flags = clear ? (flags & ~bits) : (flags | bits);
        UpdateActive();
        return flags != before;
    }

    // Manually active (on) or manually inactive (off).
    void SetManualActive(bool on)
    {
        flags = on ? ((flags | kManualActive) & ~kManualInactive) : ((flags | kManualInactive) & ~kManualActive);
        UpdateActive();
    }

    // Selection. A spot on a gel of an MFA set other than its IPS gel is not
    // selected directly; selecting one on the IPS gel selects its partners
    // on the other gels of the set too. Each change counts in
    // SelectionChangeCounter().
    void SetSelected(bool selected);

    // ---- Superspot link --------------------------------------------------

    bool HasSuperSpot() const { return superSpotLink != 0 && (superSpotLink & 1u) == 0; }
    // The superspot the link points at, or null (no link, or an id only).
    SuperSpot* GetSuperSpot() const
    {
        return HasSuperSpot() ? reinterpret_cast<SuperSpot*>(superSpotLink) : nullptr;
    }
    void SetSuperSpot(SuperSpot* superSpot) { superSpotLink = reinterpret_cast<uintptr_t>(superSpot); }
    // The stored id of a superspot that is not loaded (ids >= 0).
    void SetSuperSpotIdLink(int32_t id)
    {
        superSpotLink = id == 0 ? 0 : (static_cast<uintptr_t>(static_cast<uint32_t>(id)) << 1) | 1u;
    }
    // 0 without a link; the stored id for an id link; the superspot's
    // database id for a loaded one.
    int32_t GetSuperSpotId() const;

    // ---- Outline ----------------------------------------------------------

    // The outline, loaded from the database on first need when the spot is
    // stored (id != 0) on a stored gel of an experiment that is not an
    // average gel. Never null: without one, a shared empty outline.
    SpotOutline& GetOutline(Gel* onGel = nullptr);
    // The outline when it is there, without loading; null otherwise.
    SpotOutline* LoadedOutline() const { return outline_; }
    bool HasLoadedOutline() const { return outline_ != nullptr; }
    // Drops an owned outline (the next GetOutline loads it again).
    void DropOutline();
    // Makes `outline` the spot's owned outline (replacing any owned one); a
    // spot that shows an embedded outline copies it in instead.
    void SetOwnedOutline(const SpotOutline& outline);
    // Takes the points of a closed polygon (its closing point is not kept)
    // and its roundness; with moveCentre the spot moves to the polygon's
    // centroid. The polygon is closed again afterwards.
    void SetOutlineOnGel(Gel* onGel, EditablePolygon& polygon, bool moveCentre);
    void SetOutline(EditablePolygon& polygon, bool moveCentre) { SetOutlineOnGel(gel, polygon, moveCentre); }

    // ---- Intensity --------------------------------------------------------

    // The raw intensity with the gel's factors: the pre-match normalization
    // factor (when > 0) times the gel's normalization factor; from the
    // Normalization step on also the gel's experiment normalization factor
    // unless pair-match normalization is skipped. `mfaScaled` (when given)
    // becomes true when MFA normalization applies to the spot's gel.
    float GetIntensity(bool* mfaScaled = nullptr) const;
    // The intensity shown and analysed: for MFA-scaled spots in a superspot,
    // relative to the superspot's spot on the IPS gel.
    float GetNormalizedIntensity() const;

    int32_t id = 0;  // 1, 2, 3 ... in list order once stored; 0 before
    float x = 0.0f;
    float y = 0.0f;
    float r = 0.0f;
    uint32_t flags = 0;
    int32_t workValue = 0;  // scratch of detection and multi-matching; never stored
    bool active = false;
    uint8_t spare = 0;
    bool shown = true;  // false while the analysis-set filters hide the spot
    bool selected = false;
    uintptr_t superSpotLink = 0;
    float intensity = 0.0f;
    Gel* gel = nullptr;  // the gel whose list holds the spot; not owned
    // Marks the analysis-set membership appends for the spot.
    std::vector<uint16_t> setMarks;

protected:
    // For DetailedSpot: the record shows the embedded outline, not owned.
    void ShowEmbeddedOutline(SpotOutline* embedded)
    {
        owned_.reset();
        outline_ = embedded;
    }

private:
    void CopyFields(const Spot& other);

    SpotOutline* outline_ = nullptr;       // what GetOutline returns when set
    std::unique_ptr<SpotOutline> owned_;  // owner of outline_ unless it is embedded
};

// The centre of a closed outline: the rounded mean of its points but the
// closing one; (0, 0) below two points.
struct OutlineCentre {
    int x = 0;
    int y = 0;
};
OutlineCentre CentreOfOutline(const SpotOutline& outline);

// (a.y - b.y)^2 + (a.x - b.x)^2 in extended precision.
long double SquaredDistance(const Spot& a, const Spot& b);

// Where SetSelected finds the partners of a spot on the other gels of its
// MFA set (the pair matches between them know); none while no finder is
// installed. Returns the finder installed before.
using MfaPartnerFinder = void (*)(Spot& spot, std::vector<Spot*>& partners);
MfaPartnerFinder SetMfaPartnerFinder(MfaPartnerFinder finder);

// The process-wide counter of selection changes; cached selection counts
// compare it. Selection changes and superspot destruction increment it.
uint64_t& SelectionChangeCounter();

// Maps an address inside an old spot buffer of `count` records to the record
// with the same index in the new buffer; other addresses stay. Works on the
// address's value only: the old buffer is already gone when this runs.
inline uintptr_t RebaseSpotAddress(uintptr_t address, uintptr_t oldBase, std::size_t count, Spot* newBase)
{
    if (address < oldBase || count == 0)
        return address;
    const uintptr_t offset = address - oldBase;
    if (offset >= count * sizeof(Spot) || offset % sizeof(Spot) != 0)
        return address;
    return reinterpret_cast<uintptr_t>(newBase + offset / sizeof(Spot));
}
inline Spot* RebaseSpotAddress(Spot* spot, uintptr_t oldBase, std::size_t count, Spot* newBase)
{
    return reinterpret_cast<Spot*>(RebaseSpotAddress(reinterpret_cast<uintptr_t>(spot), oldBase, count, newBase));
}
