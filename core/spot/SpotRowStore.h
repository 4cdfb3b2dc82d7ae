#pragma once

#include <memory>
#include <span>
#include <vector>

class DatabaseManager;
class SpotHost;
class SpotList;
struct DetailedSpot;
struct Spot;

// SpotRowStore: a gel's spots as versioned rows of tqt_spots (id, position,
// radius, intensity, flags, the active state and the data record as a
// BLOB) with their superspot links in tqt_spot_superspots. A thin view over
// the manager: make one where needed.
//
// Nothing here begins an operation or commits: the caller passes its running
// operation and commits afterwards. The transient flags (Spot::
// kTransientFlags) are never stored and are cleared again on reading; the
// `actv` column follows the active rule on the stored flags, and loaders
// recompute the active state from the flags instead of reading it.
//
// Data records of any length are read (the column is fetched in chunks), so
// every stored spot can be loaded again.
class SpotRowStore {
public:
    explicit SpotRowStore(DatabaseManager& db) : db_(db) {}

    // Writes a new version of each spot (null entries are skipped) under the
    // operation. With `replace` the current version of each is ended first
    // and no link rows are written; without it, spots with a superspot get
    // their link row. Nothing for operation -1 or a gel whose id has zero
    // low 16 bits. Failures go to the database error dialog and answer
    // false: what was sent stays uncommitted, for the caller to roll back.
    [[nodiscard]] bool StoreSpots(int operation, SpotHost& gel, std::span<DetailedSpot* const> spots, bool replace);
    [[nodiscard]] bool UpdateSpots(int operation, SpotHost& gel, std::span<DetailedSpot* const> spots)
    {
        return StoreSpots(operation, gel, spots, true);
    }
    // New versions that differ from the stored ones only in intensity and
    // flags, keeping the stored data records. A spot whose id is not among
    // the stored spots stores nothing at all. False when a row was refused
    // (reported).
    [[nodiscard]] bool StoreSpotFlags(int operation, SpotHost& gel, std::span<Spot* const> spots);

    // Reads the fetched row (id, x, y, r, intn, flags, data). With `detailed`
    // a new DetailedSpot with its data record is handed out and `spot` is
    // not used; otherwise `spot` is filled and the data column not read.
    [[nodiscard]] bool ReadSpotRow(Spot& spot, std::unique_ptr<DetailedSpot>* detailed);

    // The current version of the spot with `spot`'s id, with its data
    // record; null when there is none, when it cannot be read, or while a
    // statement is busy (then nothing runs).
    std::unique_ptr<DetailedSpot> LoadSpot(int experimentId, int gelId, const Spot& spot);
    // Appends every current spot of the gel, by ascending id, with its data
    // record; stops at the first that cannot be read.
    void LoadSpots(int experimentId, int gelId, std::vector<std::unique_ptr<DetailedSpot>>& spots);
    // Fills a spot list from the current rows without data records; with
    // `merge` spots already in the list are updated by id (their outline
    // dropped) instead of appended. Reports ids that do not run 1, 2, 3 ...
    void LoadSpotPositions(int experimentId, int gelId, SpotList& list, bool merge);

private:
    // Opens the statement of a gel's rows (experiment and gel id for its
    // two %d) with the version filter, ordered by id, and marks the
    // statement busy; false after a failure (reported).
    [[nodiscard]] bool OpenGelQuery(const char* statement, int experimentId, int gelId);

    DatabaseManager& db_;
};
