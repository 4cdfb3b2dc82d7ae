#pragma once

#include <cstdint>

class Gel;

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
// The superspot link, the lazily loaded outline and the analysis-set marks
// join this record with the spot list.
struct Spot {
    // Flag bits with a meaning outside detection.
    static constexpr uint32_t kOutsideCrop = 0x20;         // transient: centre outside the crop polygon
    static constexpr uint32_t kBelowIntensityLimit = 0x40;
    static constexpr uint32_t kDetected = 0x200;
    static constexpr uint32_t kManualInactive = 0x10000;
    static constexpr uint32_t kManualActive = 0x20000;
    static constexpr uint32_t kOutsideClipRange = 0x80000;  // transient
    static constexpr uint32_t kPicked = 0x2000000;
    // A spot with any of these bits is inactive unless kManualActive is set.
    static constexpr uint32_t kDeactivationMask = 0x0189FB74;

    static bool IsActiveFlags(uint32_t flags)
    {
        return (flags & kDeactivationMask) == 0 || (flags & kManualActive) != 0;
    }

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
    float intensity = 0.0f;
    Gel* gel = nullptr;  // the gel whose list holds the spot; not owned
};
