#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Core;
class DatabaseManager;
class Experiment;
class MultiMatch;

// What loading superspots needs of the metadata layer beyond the texts of one
// superspot (SuperSpotMetadata): the metadata layer, which lives above the
// core, installs it at start-up. Superspots are its entity 5.
class SuperSpotMetadataServices {
public:
    virtual ~SuperSpotMetadataServices() = default;
    // The registry reaches the database through this core from now on.
    virtual void UseCore(Core* core) = 0;
    // Makes sure the superspots' "Description" key exists and stores one
    // value (text, URL suffix, comment) as the superspot's Description
    // annotation. False when the key could not be made or the value was
    // refused (told by the database's dialog); nothing of it is then stored
    // or cached.
    [[nodiscard]] virtual bool SetDescription(int32_t superSpotId, const std::string& text,
                                              const std::string& urlSuffix, const std::string& comment) = 0;
    // Whether the superspot has any annotation value of any key (all its
    // annotations loaded first).
    virtual bool HasAnyAnnotation(int32_t superSpotId) = 0;
    // The ids of the superspot keys, in the registry's order.
    virtual std::vector<int32_t> SuperSpotKeys() = 0;
};
SuperSpotMetadataServices* GetSuperSpotMetadataServices();
// Installs services the caller keeps alive (null removes them); the previous
// ones.
SuperSpotMetadataServices* SetSuperSpotMetadataServices(SuperSpotMetadataServices* services);

// Set while the main window opens a stored experiment in a window, so that
// the first load of a virtual experiment's superspots reads only their own
// annotations; the loader clears it once its annotation statement ran.
bool& ExperimentWindowOpening();

// SuperSpotMetadataLoader: the first half of loading an experiment's
// superspots. It makes one SuperSpot per member of the experiment's current
// superspot set, with its stored id and annotation texts, and brings the
// annotations up to date:
// - old-style texts (object type "SUPER_SPOT", keys NAME, URL and ANNOT)
//   become the superspot's "Description" annotation and end under their own
//   operation "SPT_ANNOT_UPDATE", so that later loads find none; the value
//   and the endings of one superspot are one stored change, all or nothing;
// - a superspot of an experiment built from others that has no annotation of
//   its own takes over the annotations of every superspot that shares a spot
//   with it in the source experiments (values of one key one after the
//   other, in the order of those superspots' ids).
// Without metadata services nothing moves: old texts stay stored and in
// memory. All annotations come from one statement; everything is written
// afterwards, one superspot at a time. Failures go to the "Database Error"
// dialog and end the writing where it is: what was not moved stays stored
// as it was and keeps its texts in memory, and is moved at a later load.
class SuperSpotMetadataLoader {
public:
    explicit SuperSpotMetadataLoader(DatabaseManager& db) : db_(db) {}

    void LoadSuperSpotMetadata(Experiment& experiment, MultiMatch& multiMatch);

private:
    DatabaseManager& db_;
};
