#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class DatabaseManager;
class Gel;
class SuperSpot;
struct Spot;

// SpotHost: what a spot record and a spot list need of the gel that holds
// them, and through it of the gel's experiment. The gel implements it; the
// spot topic lies below the gel and never includes it.
class SpotHost {
public:
    // The gel that is the host (the spot records point at it).
    virtual Gel* HostGel() = 0;
    // The ids of the gel's stored spot rows: its experiment's (the source
    // experiment of its group) and its own.
    virtual int SpotRowsExperimentId() const = 0;
    virtual int SpotRowsGelId() const = 0;
    // The open database the gel's spot list is read from: there when the gel
    // belongs to a group of an experiment with an open database.
    virtual DatabaseManager* SpotListDatabase() = 0;
    // The open database a stored spot's outline is read from: there when the
    // gel is a stored gel (not an average gel) of an experiment with an open
    // database.
    virtual DatabaseManager* SpotOutlineDatabase() = 0;
    // The raw intensity with the gel's factors (see Spot::GetIntensity).
    virtual float ApplySpotFactors(float intensity, bool* mfaScaled) = 0;
    // The gel's place in its MFA set (0 the IPS place, -1 none) and whether
    // it is the IPS gel of its own set; the IPS gel of its set, or null.
    virtual int SpotMfaIndex() = 0;
    virtual bool IsSpotIpsHost() = 0;
    virtual Gel* SpotIpsGel() = 0;
    // Sets the crop and clip flags of the gel's spots after a load.
    virtual void ApplySpotListFlags() = 0;
    // The spot array moved from `oldBase` (count records) to `newBase`:
    // whoever keeps addresses of the records is told. False when the gel has
    // no experiment to tell; the list then rebases the multi-matches and
    // superspots itself.
    virtual bool ForwardSpotArrayMove(uintptr_t oldBase, std::size_t count, Spot* newBase) = 0;
    // The gel's display name, for the loading text.
    virtual std::string SpotHostName() = 0;
    // Tells the user (through the gel's core, or the current one).
    virtual void TellAboutSpots(const std::string& text) = 0;

protected:
    ~SpotHost() = default;
};

// SpotGroupLink: what a spot record needs of the superspot it belongs to.
// The superspot implements it.
class SpotGroupLink {
public:
    virtual int32_t LinkedDatabaseId() const = 0;
    virtual bool IsLinkActive() const = 0;
    virtual Spot* LinkedSpotOnGel(const Gel* gel) const = 0;
    virtual float LinkedMeanIntensity() = 0;
    virtual void RebaseLinkedSpot(const Gel* gel, uintptr_t oldBase, std::size_t count, Spot* newBase) = 0;

protected:
    ~SpotGroupLink() = default;
};

// How the spot topic finds these interfaces from the pointers its records
// keep (a Gel*, a SuperSpot*), whose classes live above it: each class
// installs its conversion when its first object is made, so a record never
// points at an object whose conversion is missing. The multi-matches, which
// keep spot addresses too, install their rebasing the same way.
using SpotHostOfGel = SpotHost* (*)(Gel* gel);
using SpotGroupLinkOf = SpotGroupLink* (*)(SuperSpot* superSpot);
using MultiMatchSpotRebase = void (*)(const Gel& gel, uintptr_t oldBase, std::size_t count, Spot* newBase);
void InstallSpotHostOfGel(SpotHostOfGel conversion);
void InstallSpotGroupLinkOf(SpotGroupLinkOf conversion);
void InstallMultiMatchSpotRebase(MultiMatchSpotRebase rebase);

// The host of the gel, or null (no gel).
SpotHost* SpotHostOf(Gel* gel);
// The link of the superspot, or null (no superspot).
SpotGroupLink* SpotGroupLinkOfSuperSpot(SuperSpot* superSpot);
// Rebases the multi-matches' entries for the gel's moved spot array.
void RebaseMultiMatchSpots(const Gel& gel, uintptr_t oldBase, std::size_t count, Spot* newBase);
