#include "core/spot/SpotRowStore.h"

#include "core/base/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/spot/DetailedSpot.h"
#include "core/gel/Gel.h"
#include "core/spot/SpotList.h"

#include <cstdio>
#include <string>

namespace {

const char* const kEndVersion =
    "UPDATE tqt_spots SET valid_to = ? WHERE valid_to IS NULL AND exper_id = ? AND gel_id = ? AND id = ?";
const char* const kInsertSpot =
    "INSERT INTO tqt_spots (exper_id,gel_id,id,valid_from,actv,x,y,r,intn,flags,data) VALUES (?,?,?,?,?,?,?,?,?,?,?)";
const char* const kInsertLink =
    "INSERT INTO tqt_spot_superspots (valid_from,exper_id,gel_id,spot_id,ss_id) VALUES (?,?,?,?,?)";

std::string Format(const char* format, int a, int b, int c = 0, int d = 0)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

// Tells the user through the gel's core (or the current one).
void Tell(const Gel* gel, const std::string& text)
{
    Core* core = gel != nullptr ? gel->GetCore() : GetCore();
    if (core != nullptr)
        core->Ask(text, true, false);
}

// The values of one spot row, bound by address to the prepared insert.
struct BoundSpotRow {
    int32_t experimentId = 0;
    int16_t gelId = 0;
    int32_t id = 0;
    int32_t operation = 0;
    int32_t active = 0;
    double x = 0;
    double y = 0;
    double r = 0;
    double intensity = 0;
    int32_t flags = 0;
    odbc::Length dataLength = 0;
};

}  // namespace

void SpotRowStore::StoreSpots(int operation, Gel& gel, std::span<DetailedSpot* const> spots, bool replace)
{
    if (operation == -1 || (gel.DatabaseId() & 0xFFFF) == 0)
        return;
    BoundSpotRow row;
    row.experimentId = gel.GetExperimentId();
    row.gelId = static_cast<int16_t>(gel.DatabaseId());
    row.operation = operation;

    if (replace) {
        if (!db_.PrepareStatement(kEndVersion) || !db_.BindIntParameter(1, &row.operation) ||
            !db_.BindIntParameter(2, &row.experimentId) || !db_.BindShortParameter(3, &row.gelId) ||
            !db_.BindIntParameter(4, &row.id)) {
            db_.ReportError("", true);
            return;
        }
        for (const DetailedSpot* spot : spots) {
            if (spot == nullptr)
                continue;
            row.id = spot->id;
            if (!db_.ExecutePrepared()) {
                db_.ReportError("", true);
                break;
            }
        }
    }

    if (!db_.PrepareStatement(kInsertSpot) || !db_.BindIntParameter(1, &row.experimentId) ||
        !db_.BindShortParameter(2, &row.gelId) || !db_.BindIntParameter(3, &row.id) ||
        !db_.BindIntParameter(4, &row.operation) || !db_.BindIntParameter(5, &row.active) ||
        !db_.BindDoubleParameter(6, &row.x) || !db_.BindDoubleParameter(7, &row.y) ||
        !db_.BindDoubleParameter(8, &row.r) || !db_.BindDoubleParameter(9, &row.intensity) ||
        !db_.BindIntParameter(10, &row.flags)) {
        db_.ReportError("", true);
        return;
    }
    // A spot asking for its outline meanwhile must not run a statement over
    // the prepared insert.
    db_.SetStatementBusy(true);
    DatabaseRecordBuffer& record = db_.Record();
    for (DetailedSpot* spot : spots) {
        if (spot == nullptr)
            continue;
        const uint32_t ownFlags = spot->flags;
        spot->flags = ownFlags & ~Spot::kTransientFlags;
        spot->UpdateActive();
        row.id = spot->id;
        row.active = spot->active ? 1 : 0;
        row.x = spot->x;
        row.y = spot->y;
        row.r = spot->r;
        row.intensity = spot->intensity;
        row.flags = static_cast<int32_t>(spot->flags);
        record.SetWriting(true);
        spot->Serialize(record);
        row.dataLength = static_cast<odbc::Length>(record.Bytes().size());
        spot->flags = ownFlags;
        spot->UpdateActive();
        // Bound again for every row: the SQLite driver takes the length at
        // bind time, so a kept binding would store every later record with
        // the first one's length.
        if (!db_.BindBlobParameter(11, record.Bytes().data(), &row.dataLength)) {
            db_.ReportError("", true);
            break;
        }
        if (!db_.ExecutePrepared()) {
            db_.ReportError("", true);
            break;
        }
    }
    db_.SetStatementBusy(false);
    if (replace)
        return;

    int32_t superSpotId = 0;
    bool prepared = false;
    for (const DetailedSpot* spot : spots) {
        if (spot == nullptr || spot->GetSuperSpotId() == 0)
            continue;
        if (!prepared) {
            if (!db_.PrepareStatement(kInsertLink) || !db_.BindIntParameter(1, &row.operation) ||
                !db_.BindIntParameter(2, &row.experimentId) || !db_.BindShortParameter(3, &row.gelId) ||
                !db_.BindIntParameter(4, &row.id) || !db_.BindIntParameter(5, &superSpotId)) {
                db_.ReportError("", true);
                return;
            }
            prepared = true;
        }
        row.id = spot->id;
        superSpotId = spot->GetSuperSpotId();
        if (!db_.ExecutePrepared()) {
            db_.ReportError("", true);
            return;
        }
    }
}

void SpotRowStore::StoreSpotFlags(int operation, Gel& gel, std::span<Spot* const> spots)
{
    std::vector<std::unique_ptr<DetailedSpot>> stored;
    LoadSpots(gel.GetExperimentId(), gel.DatabaseId(), stored);
    std::vector<DetailedSpot*> changed;
    for (const Spot* spot : spots) {
        if (spot == nullptr)
            continue;
        if (spot->id < 1 || static_cast<std::size_t>(spot->id) > stored.size())
            return;
        DetailedSpot& target = *stored[static_cast<std::size_t>(spot->id - 1)];
        target.intensity = spot->intensity;
        target.flags = spot->flags;
        target.UpdateActive();
        changed.push_back(&target);
    }
    StoreSpots(operation, gel, changed, true);
}

bool SpotRowStore::ReadSpotRow(Spot& spot, std::unique_ptr<DetailedSpot>* detailed)
{
    int id = 0;
    double x = 0;
    double y = 0;
    double r = 0;
    double intensity = 0;
    int64_t flags = 0;
    if (!db_.ReadInt(1, id) || !db_.ReadDouble(2, x) || !db_.ReadDouble(3, y) || !db_.ReadDouble(4, r) ||
        !db_.ReadDouble(5, intensity) || !db_.ReadInt64(6, flags)) {
        db_.ReportError("", true);
        return false;
    }
    Spot* target = &spot;
    std::unique_ptr<DetailedSpot> made;
    if (detailed != nullptr) {
        if (!db_.ReadRecord(7)) {
            db_.ReportError("", true);
            return false;
        }
        made = std::make_unique<DetailedSpot>();
        if (!made->Serialize(db_.Record()))
            return false;
        target = made.get();
    }
    target->id = id;
    target->x = static_cast<float>(x);
    target->y = static_cast<float>(y);
    target->r = static_cast<float>(r);
    target->intensity = static_cast<float>(intensity);
    target->flags = static_cast<uint32_t>(flags) & ~Spot::kTransientFlags;
    target->UpdateActive();
    if (detailed != nullptr)
        *detailed = std::move(made);
    return true;
}

std::unique_ptr<DetailedSpot> SpotRowStore::LoadSpot(int experimentId, int gelId, const Spot& spot)
{
    if (db_.StatementBusy())
        return nullptr;
    const std::string sql =
        Format("SELECT id, x, y, r, intn, flags , data FROM tqt_spots WHERE exper_id = %d AND gel_id = %d AND id = %d",
               experimentId, gelId, spot.id) +
        db_.VersionFilter("");
    if (!db_.ExecuteSql(sql)) {
        db_.ReportError("", true);
        return nullptr;
    }
    if (db_.Fetch() != DatabaseManager::FetchResult::Row)
        return nullptr;
    Spot unused;
    std::unique_ptr<DetailedSpot> loaded;
    if (!ReadSpotRow(unused, &loaded))
        return nullptr;
    return loaded;
}

bool SpotRowStore::OpenGelQuery(const char* statement, int experimentId, int gelId)
{
    if (db_.OpenQuery(Format(statement, experimentId, gelId) + db_.VersionFilter("") + " ORDER BY id"))
        return true;
    db_.ReportError("", true);
    db_.CloseQuery();
    return false;
}

void SpotRowStore::LoadSpots(int experimentId, int gelId, std::vector<std::unique_ptr<DetailedSpot>>& spots)
{
    if (!OpenGelQuery("SELECT id, x, y, r, intn, flags, data FROM tqt_spots WHERE exper_id = %d AND gel_id = %d",
                      experimentId, gelId))
        return;
    Spot unused;
    while (db_.Fetch() == DatabaseManager::FetchResult::Row) {
        std::unique_ptr<DetailedSpot> spot;
        if (!ReadSpotRow(unused, &spot))
            break;
        spots.push_back(std::move(spot));
    }
    db_.CloseQuery();
}

void SpotRowStore::LoadSpotPositions(int experimentId, int gelId, SpotList& list, bool merge)
{
    if (!OpenGelQuery("SELECT id, x, y, r, intn, flags, NULL FROM tqt_spots s WHERE exper_id = %d AND gel_id = %d",
                      experimentId, gelId))
        return;
    int corrupted = 0;
    int firstCorruptedId = 0;
    int expectedId = 0;
    for (;;) {
        const DatabaseManager::FetchResult fetched = db_.Fetch();
        if (fetched == DatabaseManager::FetchResult::End)
            break;
        Spot spot;
        if (fetched == DatabaseManager::FetchResult::Error || !ReadSpotRow(spot, nullptr)) {
            if (fetched == DatabaseManager::FetchResult::Error)
                db_.ReportError("", true);
            db_.CloseQuery();
            Tell(list.GetGel(), Format("Cannot read spots for gel %d.", gelId, 0));
            return;
        }
        if (merge) {
            if (Spot* found = list.FindLoadedById(spot.id)) {
                found->DropOutline();
                found->x = spot.x;
                found->y = spot.y;
                found->r = spot.r;
                found->intensity = spot.intensity;
                found->flags = spot.flags;
                found->UpdateActive();
                continue;
            }
        }
        const int id = spot.id;
        list.AppendStoredSpot(std::move(spot));
        const auto count = static_cast<int>(list.LoadedSpots().size());
        if (count != id && corrupted++ == 0) {
            firstCorruptedId = id;
            expectedId = count;
        }
    }
    db_.CloseQuery();
    if (corrupted > 0)
        Tell(list.GetGel(), Format("Gel %d contains %d corrupted spots (first spot id = %d instead of %d).\n"
                                   "Please redetect all spots.",
                                   gelId, corrupted, firstCorruptedId, expectedId));
}
