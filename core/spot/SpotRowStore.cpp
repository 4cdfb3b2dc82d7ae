#include "core/spot/SpotRowStore.h"

#include "core/base/CoreServices.h"
#include "core/database/DatabaseManager.h"
#include "core/spot/DetailedSpot.h"
#include "core/spot/SpotSuperSpotLinkRows.h"
#include "core/spot/SpotHost.h"
#include "core/spot/SpotList.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const kEndVersion =
    "UPDATE tqt_spots SET valid_to = ? WHERE valid_to IS NULL AND exper_id = ? AND gel_id = ? AND id = ?";
const char* const kInsertSpot =
    "INSERT INTO tqt_spots (exper_id,gel_id,id,valid_from,actv,x,y,r,intn,flags,data) VALUES (?,?,?,?,?,?,?,?,?,?,?)";
constexpr std::size_t kSpotColumns = 11;  // markers of one row of kInsertSpot

std::string Format(const char* format, int a, int b, int c = 0, int d = 0)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

// Tells the user through the gel's core (or the current one).
void Tell(SpotHost* gel, const std::string& text)
{
    if (gel != nullptr) {
        gel->TellAboutSpots(text);
        return;
    }
    if (CoreServices* core = GetCoreServices())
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

// Spot rows sent as parameter arrays: the values of up to `capacity` rows
// in column arrays, sent in one execution of the prepared insert. The data
// records are copied into one buffer of equal slots, as wide as the longest
// record of the batch, with each record's length beside it.
class SpotRowBatch {
public:
    SpotRowBatch(DatabaseManager& db, std::size_t capacity) : db_(db), capacity_(capacity)
    {
        experimentIds_.resize(capacity);
        gelIds_.resize(capacity);
        ids_.resize(capacity);
        operations_.resize(capacity);
        actives_.resize(capacity);
        xs_.resize(capacity);
        ys_.resize(capacity);
        rs_.resize(capacity);
        intensities_.resize(capacity);
        flags_.resize(capacity);
        recordEnds_.resize(capacity);
        recordLengths_.resize(capacity);
    }

    // Adds one row; sends the batch when it is full. False after a failure
    // (the errors are collected, nothing is shown).
    bool Add(const BoundSpotRow& row, const std::vector<uint8_t>& record)
    {
        experimentIds_[count_] = row.experimentId;
        gelIds_[count_] = row.gelId;
        ids_[count_] = row.id;
        operations_[count_] = row.operation;
        actives_[count_] = row.active;
        xs_[count_] = row.x;
        ys_[count_] = row.y;
        rs_[count_] = row.r;
        intensities_[count_] = row.intensity;
        flags_[count_] = row.flags;
        records_.insert(records_.end(), record.begin(), record.end());
        recordEnds_[count_] = records_.size();
        ++count_;
        return count_ < capacity_ || Send();
    }

    // Sends the rows not yet sent.
    bool Send()
    {
        if (count_ == 0)
            return true;
        std::size_t width = 1;
        for (std::size_t i = 0, begin = 0; i < count_; begin = recordEnds_[i], ++i)
            width = std::max(width, recordEnds_[i] - begin);
        // Only each slot's first length bytes are sent: what lies past
        // them (zeros, or an earlier batch's bytes) is never read.
        if (slots_.size() < count_ * width)
            slots_.resize(count_ * width);
        for (std::size_t i = 0, begin = 0; i < count_; begin = recordEnds_[i], ++i) {
            std::copy(records_.begin() + static_cast<std::ptrdiff_t>(begin),
                      records_.begin() + static_cast<std::ptrdiff_t>(recordEnds_[i]), slots_.begin() +
                      static_cast<std::ptrdiff_t>(i * width));
            recordLengths_[i] = static_cast<odbc::Length>(recordEnds_[i] - begin);
        }
        using odbc::CType;
        using odbc::Direction;
        using odbc::SqlType;
        const odbc::Parameter parameters[] = {
            {Direction::Input, CType::Int32, SqlType::Integer, 0, 0, experimentIds_.data(), 0, nullptr},
            {Direction::Input, CType::Int16, SqlType::SmallInt, 0, 0, gelIds_.data(), 0, nullptr},
            {Direction::Input, CType::Int32, SqlType::Integer, 0, 0, ids_.data(), 0, nullptr},
            {Direction::Input, CType::Int32, SqlType::Integer, 0, 0, operations_.data(), 0, nullptr},
            {Direction::Input, CType::Int32, SqlType::Integer, 0, 0, actives_.data(), 0, nullptr},
            {Direction::Input, CType::Double, SqlType::Double, 0, 0, xs_.data(), 0, nullptr},
            {Direction::Input, CType::Double, SqlType::Double, 0, 0, ys_.data(), 0, nullptr},
            {Direction::Input, CType::Double, SqlType::Double, 0, 0, rs_.data(), 0, nullptr},
            {Direction::Input, CType::Double, SqlType::Double, 0, 0, intensities_.data(), 0, nullptr},
            {Direction::Input, CType::Int32, SqlType::Integer, 0, 0, flags_.data(), 0, nullptr},
            {Direction::Input, CType::Binary, SqlType::LongVarBinary, width, 0, slots_.data(),
             static_cast<odbc::Length>(width), recordLengths_.data()},
        };
        const std::size_t rows = count_;
        count_ = 0;
        records_.clear();
        int number = 1;
        for (const odbc::Parameter& parameter : parameters)
            if (!db_.BindParameter(number++, parameter))
                return false;
        return db_.SetParamsetSize(rows) && db_.ExecutePrepared();
    }

private:
    DatabaseManager& db_;
    std::size_t capacity_;
    std::size_t count_ = 0;
    std::vector<int32_t> experimentIds_;
    std::vector<int16_t> gelIds_;
    std::vector<int32_t> ids_;
    std::vector<int32_t> operations_;
    std::vector<int32_t> actives_;
    std::vector<double> xs_;
    std::vector<double> ys_;
    std::vector<double> rs_;
    std::vector<double> intensities_;
    std::vector<int32_t> flags_;
    std::vector<uint8_t> records_;  // the records one after the other
    std::vector<std::size_t> recordEnds_;
    std::vector<uint8_t> slots_;
    std::vector<odbc::Length> recordLengths_;
};

// Takes the spot's values into the row and its data record into the
// manager's record buffer. The transient flags are never stored; the spot
// keeps them in memory.
void FillRow(DetailedSpot& spot, BoundSpotRow& row, DatabaseRecordBuffer& record)
{
    const uint32_t ownFlags = spot.flags;
    spot.flags = ownFlags & ~Spot::kTransientFlags;
    spot.UpdateActive();
    row.id = spot.id;
    row.active = spot.active ? 1 : 0;
    row.x = spot.x;
    row.y = spot.y;
    row.r = spot.r;
    row.intensity = spot.intensity;
    row.flags = static_cast<int32_t>(spot.flags);
    record.SetWriting(true);
    static_cast<void>(spot.Serialize(record));  // writing into memory cannot fail
    row.dataLength = static_cast<odbc::Length>(record.Bytes().size());
    spot.flags = ownFlags;
    spot.UpdateActive();
}

// One execution of the prepared insert per spot. Failures are reported.
bool InsertRowsOneByOne(DatabaseManager& db, BoundSpotRow& row, std::span<DetailedSpot* const> spots)
{
    if (!db.PrepareStatement(kInsertSpot) || !db.BindIntParameter(1, &row.experimentId) ||
        !db.BindShortParameter(2, &row.gelId) || !db.BindIntParameter(3, &row.id) ||
        !db.BindIntParameter(4, &row.operation) || !db.BindIntParameter(5, &row.active) ||
        !db.BindDoubleParameter(6, &row.x) || !db.BindDoubleParameter(7, &row.y) ||
        !db.BindDoubleParameter(8, &row.r) || !db.BindDoubleParameter(9, &row.intensity) ||
        !db.BindIntParameter(10, &row.flags)) {
        db.ReportError("", true);
        return false;
    }
    // A spot asking for its outline meanwhile must not run a statement over
    // the prepared insert.
    db.SetStatementBusy(true);
    DatabaseRecordBuffer& record = db.Record();
    bool sent = true;
    for (DetailedSpot* spot : spots) {
        if (spot == nullptr)
            continue;
        FillRow(*spot, row, record);
        // Bound again for every row: the SQLite driver takes the length at
        // bind time, so a kept binding would store every later record with
        // the first one's length.
        if (!db.BindBlobParameter(11, record.Bytes().data(), &row.dataLength)) {
            db.ReportError("", true);
            sent = false;
            break;
        }
        if (!db.ExecutePrepared()) {
            db.ReportError("", true);
            sent = false;
            break;
        }
    }
    db.SetStatementBusy(false);
    return sent;
}

// Prepares one INSERT of `count` spot rows (a group of markers per row) and
// binds every value of row g to rows[g] but its data record, which the
// caller binds before each execution.
bool PrepareRowGroups(DatabaseManager& db, std::vector<BoundSpotRow>& rows, std::size_t count)
{
    constexpr std::string_view kGroup = "(?,?,?,?,?,?,?,?,?,?,?)";
    std::string sql = kInsertSpot;
    if (!sql.ends_with(kGroup))
        return false;
    sql.resize(sql.size() - kGroup.size());
    for (std::size_t g = 0; g < count; ++g) {
        if (g > 0)
            sql += ',';
        sql += kGroup;
    }
    if (!db.PrepareStatement(sql))
        return false;
    for (std::size_t g = 0; g < count; ++g) {
        BoundSpotRow& row = rows[g];
        const int first = static_cast<int>(g * kSpotColumns);
        if (!db.BindIntParameter(first + 1, &row.experimentId) || !db.BindShortParameter(first + 2, &row.gelId) ||
            !db.BindIntParameter(first + 3, &row.id) || !db.BindIntParameter(first + 4, &row.operation) ||
            !db.BindIntParameter(first + 5, &row.active) || !db.BindDoubleParameter(first + 6, &row.x) ||
            !db.BindDoubleParameter(first + 7, &row.y) || !db.BindDoubleParameter(first + 8, &row.r) ||
            !db.BindDoubleParameter(first + 9, &row.intensity) || !db.BindIntParameter(first + 10, &row.flags))
            return false;
    }
    return true;
}

// Up to `rowsPerStatement` spots per execution of one INSERT that lists a
// group of markers per row (SQLite: an execution costs far more than a
// row). Each row's record is kept until its statement ran, and bound again
// for every statement: the SQLite driver takes a record's length when it is
// bound. Failures are reported.
bool InsertRowsInStatements(DatabaseManager& db, const BoundSpotRow& shared, std::span<DetailedSpot* const> spots,
                            std::size_t rowsPerStatement)
{
    std::vector<DetailedSpot*> present;
    present.reserve(spots.size());
    for (DetailedSpot* spot : spots)
        if (spot != nullptr)
            present.push_back(spot);
    // Sized once: the statement holds the addresses of these rows.
    std::vector<BoundSpotRow> rows(rowsPerStatement, shared);
    std::vector<std::vector<uint8_t>> records(rowsPerStatement);
    DatabaseRecordBuffer& record = db.Record();
    std::size_t prepared = 0;  // rows of the statement prepared now
    // A spot asking for its outline meanwhile must not run a statement over
    // the prepared insert.
    db.SetStatementBusy(true);
    bool sent = true;
    for (std::size_t start = 0; start < present.size(); start += rowsPerStatement) {
        const std::size_t count = std::min(rowsPerStatement, present.size() - start);
        for (std::size_t g = 0; g < count; ++g) {
            FillRow(*present[start + g], rows[g], record);
            records[g].assign(record.Bytes().begin(), record.Bytes().end());
            if (records[g].empty())
                records[g].push_back(0);  // a valid buffer; the length stays 0
        }
        if (count != prepared) {
            if (!PrepareRowGroups(db, rows, count)) {
                db.ReportError("", true);
                sent = false;
                break;
            }
            prepared = count;
        }
        bool ok = true;
        for (std::size_t g = 0; g < count && ok; ++g)
            ok = db.BindBlobParameter(static_cast<int>(g * kSpotColumns + kSpotColumns), records[g].data(),
                                      &rows[g].dataLength);
        if (!ok || !db.ExecutePrepared()) {
            db.ReportError("", true);
            sent = false;
            break;
        }
    }
    db.SetStatementBusy(false);
    return sent;
}

// `rowsPerExecute` spots per execution of the prepared insert (parameter
// arrays). False after a failure, which the caller reports.
bool InsertRowsInBatches(DatabaseManager& db, BoundSpotRow& row, std::span<DetailedSpot* const> spots,
                         std::size_t rowsPerExecute)
{
    if (!db.PrepareStatement(kInsertSpot))
        return false;
    db.SetStatementBusy(true);
    SpotRowBatch batch(db, rowsPerExecute);
    DatabaseRecordBuffer& record = db.Record();
    bool ok = true;
    for (DetailedSpot* spot : spots) {
        if (spot == nullptr)
            continue;
        FillRow(*spot, row, record);
        if (!batch.Add(row, record.Bytes())) {
            ok = false;
            break;
        }
    }
    ok = ok && batch.Send();
    db.SetStatementBusy(false);
    return ok;
}

}  // namespace

bool SpotRowStore::StoreSpots(int operation, SpotHost& gel, std::span<DetailedSpot* const> spots, bool replace)
{
    if (operation == -1 || (gel.SpotRowsGelId() & 0xFFFF) == 0)
        return true;
    BoundSpotRow row;
    row.experimentId = gel.SpotRowsExperimentId();
    row.gelId = static_cast<int16_t>(gel.SpotRowsGelId());
    row.operation = operation;

    if (replace) {
        if (!db_.PrepareStatement(kEndVersion) || !db_.BindIntParameter(1, &row.operation) ||
            !db_.BindIntParameter(2, &row.experimentId) || !db_.BindShortParameter(3, &row.gelId) ||
            !db_.BindIntParameter(4, &row.id)) {
            db_.ReportError("", true);
            return false;
        }
        for (const DetailedSpot* spot : spots) {
            if (spot == nullptr)
                continue;
            row.id = spot->id;
            if (!db_.ExecutePrepared()) {
                db_.ReportError("", true);
                return false;
            }
        }
    }

    const DatabaseManager::BulkInsertShape shape = db_.BulkShape();
    bool sent = true;
    if (shape.rowsPerExecute > 1 && !shape.multiRowStatement) {
        sent = InsertRowsInBatches(db_, row, spots, shape.rowsPerExecute);
        if (!sent)
            db_.ReportError("", true);
    } else if (shape.rowsPerExecute > 1) {
        sent = InsertRowsInStatements(db_, row, spots, shape.rowsPerExecute);
    } else {
        sent = InsertRowsOneByOne(db_, row, spots);
    }
    if (!sent || replace)
        return sent;

    SpotSuperSpotLinkRows links(db_);
    for (const DetailedSpot* spot : spots) {
        if (spot == nullptr || spot->GetSuperSpotId() == 0)
            continue;
        if (!links.Add(row.operation, row.experimentId, row.gelId, spot->id, spot->GetSuperSpotId())) {
            sent = false;
            break;
        }
    }
    if (!sent || !links.Flush()) {
        db_.ReportError("", true);
        return false;
    }
    return true;
}

bool SpotRowStore::StoreSpotFlags(int operation, SpotHost& gel, std::span<Spot* const> spots)
{
    std::vector<std::unique_ptr<DetailedSpot>> stored;
    LoadSpots(gel.SpotRowsExperimentId(), gel.SpotRowsGelId(), stored);
    std::vector<DetailedSpot*> changed;
    for (const Spot* spot : spots) {
        if (spot == nullptr)
            continue;
        if (spot->id < 1 || static_cast<std::size_t>(spot->id) > stored.size())
            return true;  // nothing of it is stored: nothing failed
        DetailedSpot& target = *stored[static_cast<std::size_t>(spot->id - 1)];
        target.intensity = spot->intensity;
        target.flags = spot->flags;
        target.UpdateActive();
        changed.push_back(&target);
    }
    return StoreSpots(operation, gel, changed, true);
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
            Tell(list.Host(), Format("Cannot read spots for gel %d.", gelId, 0));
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
        Tell(list.Host(), Format("Gel %d contains %d corrupted spots (first spot id = %d instead of %d).\n"
                                   "Please redetect all spots.",
                                   gelId, corrupted, firstCorruptedId, expectedId));
}
