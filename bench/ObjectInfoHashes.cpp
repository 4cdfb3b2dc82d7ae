// Hashes of the object info rows a run of operations leaves in a new SQLite
// database: every column of every row of tqt_object_info and the journal's
// operations (without their time and user), and what the readers return.
// The operations mix every kind of value (texts short and long, empty texts,
// integers, reals, numbers stored as NULL), nested trees ended and written
// again, database values and the change counts that closing an operation
// stores, so that a change to how rows are sent shows here.

#include "bench/ObjectInfoHashes.h"

#include "bench/BenchSupport.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/journal/OperationJournal.h"
#include "tests/analysis/ResultHash.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void AddText(resulthash::Hash& h, const std::string& text)
{
    h.Add(text.size());
    h.Bytes(text.data(), text.size());
}

// Every row of a query, each column as text with its NULL marker.
void HashQuery(DatabaseManager& db, const std::string& sql, int columns, resulthash::Hash& h)
{
    if (!db.OpenQuery(sql)) {
        AddText(h, "query failed: " + db.ErrorDetails());
        return;
    }
    while (db.Fetch() == DatabaseManager::FetchResult::Row) {
        for (int c = 1; c <= columns; ++c) {
            std::string value;
            bool isNull = false;
            static_cast<void>(db.ReadText(c, value, &isNull));  // a refused step changes the hash the run compares
            h.Add(isNull);
            AddText(h, value);
        }
    }
    db.CloseQuery();
}

void HashRows(const std::vector<ObjectInfoRow>& rows, resulthash::Hash& h)
{
    h.Add(rows.size());
    for (const ObjectInfoRow& r : rows) {
        h.Add(r.id);
        h.Add(r.parentId);
        AddText(h, r.objectType);
        h.Add(r.objectId);
        AddText(h, r.infoType);
        AddText(h, r.text);
        h.Add(static_cast<int>(r.kind));
        h.Add(r.number);
    }
}

// A text of `n` bytes that differs from operation to operation.
std::string Filler(int n, int seed)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += static_cast<char>('a' + (seed * 7 + i) % 26);
    return text;
}

// `operations` operations over `objects` gels; each ends its gel's tree and
// writes a new one whose shape depends on the operation.
uint64_t RunCase(int operations, int objects, int children)
{
    const fs::path folder = fs::temp_directory_path() / ("tq-object-info-hashes-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    resulthash::Hash h;
    {
        bench::QuietCore core;
        MapConfigStore config;
        config.WriteLong("DB type", DatabaseManager::kSqlite);
        config.WriteString("Access file path", (folder / "hashes.db").string());
        std::unique_ptr<DatabaseManager> db =
            DatabaseManager::Create({&config, nullptr, &odbc::SystemDriverManager()});
        db->Open(core, true);
        ObjectInfoStore store(*db);
        OperationJournal journal(*db);
        int experiment = -1;
        const int create = db->BeginOperation("CREATE_EXPERIMENT", 0);
        db->InsertReturningId("experiments", "valid_from,virtual", "?,0", {SqlParam::Int(create)}, experiment);
        // Setup: a refusal was reported and shows in the rows measured.
        (void)db->Commit();
        const std::string empty;
        for (int i = 0; i < operations; ++i) {
            const int gel = 1 + i % objects;
            const int op = db->BeginOperation(i % 3 == 0 ? "BENCH" : "HASH_CASE", experiment);
            // A refused step changes the hash the run compares.
            static_cast<void>(
                store.InvalidateObjectInfo(op, 0, experiment, std::string("GEL"), gel, std::string("NAME"), -1, 0));
            const std::string name = "gel " + std::to_string(gel) + " version " + std::to_string(i) + " äö";
            const int top = store.InsertObjectInfo(op, 0, experiment, "GEL", gel, "NAME", 0, &name, false);
            for (int c = 0; c < children; ++c) {
                const int child = store.InsertObjectInfo(op, top, experiment, "GEL", gel, "PART", c - 2.6 * i,
                                                         nullptr, true);
                for (int g = 0; g < 1 + (i + c) % 7; ++g) {
                    const int pick = (i * 5 + c * 3 + g) % 6;
                    const std::string text = Filler(pick * 13 + g, i + c);
                    if (pick == 0)
                        store.InsertObjectInfo(op, child, experiment, "GEL", gel, "VALUE", i + 0.1 * g, nullptr,
                                               false);
                    else if (pick == 1)
                        store.InsertObjectInfo(op, child, experiment, "GEL", gel, "COUNT", i * 1000.0 + g,
                                               nullptr, true);
                    else if (pick == 2)
                        store.InsertObjectInfo(op, child, experiment, "GEL", gel, "EMPTY", 1, &empty, false);
                    else if (pick == 3)
                        store.InsertObjectInfo(op, child, experiment, "GEL", gel, "NONE",
                                               std::numeric_limits<double>::quiet_NaN(), nullptr, false);
                    else
                        store.InsertObjectInfo(op, child, experiment, "GEL", gel, "TEXT", 0, &text, false);
                }
            }
            if (i % 4 == 1) {
                // A value of the database itself, replaced now and then.
                // a refused step changes the hash the run compares
                static_cast<void>(store.InvalidateDatabaseInfo(op, 0, std::string("HASH_VALUE"), -1));
                const std::string value = Filler(5 + i % 40, i);
                store.InsertDatabaseInfo(op, 0, "HASH_VALUE", 0, &value);
            }
            if (i % 5 == 2)  // an operation that ends one nested level only
                // A refused step changes the hash the run compares.
                static_cast<void>(
                    store.InvalidateObjectInfo(op, -1, experiment, std::string("GEL"), 1 + (i + 1) % objects,
                                           std::string("PART"), -1, 0));
            if (i % 2 == 0)
                // Setup: a refusal was reported and shows in the rows measured.
                (void)journal.CloseOperation(op, experiment);
            else
                // Setup: a refusal was reported and shows in the rows measured.
                (void)db->Commit();
        }
        HashQuery(*db,
                  "SELECT valid_from, valid_to, id, object_info_id, exper_id, object_id, object_type, info_type, "
                  "value_str, value_int, " +
                      db->ExactRealColumn("value_real") + " FROM tqt_object_info ORDER BY id",
                  11, h);
        HashQuery(*db, "SELECT id, oper_type, exper_id FROM tqt_operations ORDER BY id", 3, h);
        for (int gel = 1; gel <= objects; ++gel) {
            ObjectInfoQuery query;
            query.experiment = experiment;
            query.objectType = "GEL";
            query.objectId = gel;
            query.parent = 0;
            query.levels = 3;
            HashRows(store.ReadObjectInfo(query), h);
            query.asOfOperation = create + 1 + operations / 2;
            HashRows(store.ReadObjectInfo(query), h);
        }
        HashRows(store.ReadDatabaseInfo(std::string("HASH_VALUE"), 1, -1), h);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return h.Value();
}

}  // namespace

void ObjectInfoCases(const ResultPrinter& print)
{
    struct Case {
        const char* name;
        int operations, objects, children;
    };
    for (const Case& c : {Case{"20-operations-3-gels", 20, 3, 4}, Case{"60-operations-7-gels", 60, 7, 9},
                          Case{"150-operations-10-gels", 150, 10, 3}})
        print("objinfo", c.name, 1, RunCase(c.operations, c.objects, c.children));
}
