// The metadata keys window on a SQLite database of 2,000 keys (500 for each
// of experiments, gel groups, gels and superspots; a quarter of them option
// keys of five options): opening the window (registry load and tree fill,
// until GTK has shown it), then a paste of 100 gel keys onto the superspot
// entity (100 creations, one operation each, and the tree filled again).
// Reports milliseconds (the opening with the registry's load within it),
// tree items and statements. Needs a display (Xvfb).
#include "bench/BenchSupport.h"
#include "bench/MetadataBenchScope.h"
#include "bench/WxStart.h"
#include "core/database/DatabaseManager.h"
#include "metadata/MetadataKeysFrame.h"
#include "metadata/MetadataKeysTreeCtrl.h"
#include "model/metadata/MetadataRegistry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

constexpr int kKeysPerEntity = 500;
constexpr int kPasted = 100;

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The keys, written under one operation (setting up is not measured).
void StoreKeys(DatabaseManager& db)
{
    const int operation = db.BeginOperation("MD_KEY_CREATION", 0);
    for (int entity = kEntityExperiment; entity <= kEntitySuperSpot; ++entity) {
        for (int i = 0; i < kKeysPerEntity; ++i) {
            const int type = i % 4 == 0 ? kValueTypeMultiSelect : kValueTypeSingleLine;
            // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
            // a literal + std::to_string chain.
            const std::string number = std::to_string(i);
            std::string name("Key ");
            name.append(std::to_string(entity)).append(".").append(number);
            MetadataKey key(name, entity, type);
            key.SetComment(std::string("what key ").append(number).append(" records"));
            key.SetUrlPrefix(std::string("http://lab.example/").append(number).append("/"));
            const int options = type == kValueTypeMultiSelect ? 5 : 1;
            for (int o = 0; o < options; ++o) {
                const std::string option = std::to_string(o);
                key.DefaultValues().push_back(
                    MetadataValue{std::string("value ").append(option), "", std::string("/").append(option), o == 0});
            }
            // Setup: a refusal was reported and shows in the rows measured.
            static_cast<void>(key.WriteKeyRows(db, operation));
        }
    }
    // Setup: a refusal was reported and shows in the rows measured.
    (void)db.Commit();
}

void BM_MetadataKeysWindowOpenAndPaste(benchmark::State& state)
{
    if (!bench::StartWx()) {
        state.SkipWithError("no display (run under Xvfb)");
        return;
    }
    bench::BenchDatabase database(false);
    if (!database.Error().empty()) {
        state.SkipWithError(database.Error().c_str());
        return;
    }
    const bench::MetadataScope metadata(database.GetCore());
    StoreKeys(database.Db());

    double loadMs = 0;
    double openMs = 0;
    double pasteMs = 0;
    long openStatements = 0;
    long pasteStatements = 0;
    std::size_t items = 0;
    std::size_t superSpotKeys = 0;
    for (auto _ : state) {
        // Cold: as the first opening after connecting.
        ClearMetadataCaches();
        long before = database.Statements();
        auto start = std::chrono::steady_clock::now();
        GetMetadataRegistry();
        loadMs = MillisecondsSince(start);
        MetadataKeysFrame* window = ShowMetadataKeysFrame(&database.GetCore(), nullptr);
        bench::PumpEvents(*window, 5);
        openMs = MillisecondsSince(start);
        openStatements = database.Statements() - before;
        MetadataKeysTreeCtrl& tree = *window->Tree();
        items = tree.GetCount();

        tree.UnselectAll();
        const wxTreeItemId gels = tree.EntityNode(kEntityGel);
        wxTreeItemIdValue cookie;
        int selected = 0;
        for (wxTreeItemId key = tree.GetFirstChild(gels, cookie); key.IsOk() && selected < kPasted;
             key = tree.GetNextChild(gels, cookie)) {
            if (tree.Data(key)->IsBuiltInKey())
                continue;
            tree.SelectItem(key);
            ++selected;
        }
        window->RunCommand(MetadataKeysFrame::kCopy);
        tree.UnselectAll();
        tree.SelectItem(tree.EntityNode(kEntitySuperSpot));
        before = database.Statements();
        start = std::chrono::steady_clock::now();
        window->RunCommand(MetadataKeysFrame::kPaste);
        bench::PumpEvents(*window, 5);
        pasteMs = MillisecondsSince(start);
        pasteStatements = database.Statements() - before;
        superSpotKeys = GetMetadataRegistry().KeysOfEntity(kEntitySuperSpot).size();
        window->Destroy();
        bench::PumpEvents(*window, 0);
        wxTheApp->ProcessIdle();
    }
    state.counters["keys"] = 4 * kKeysPerEntity;
    state.counters["tree_items"] = static_cast<double>(items);
    state.counters["registry_load_ms"] = loadMs;
    state.counters["open_ms"] = openMs;
    state.counters["open_statements"] = static_cast<double>(openStatements);
    state.counters["pasted"] = kPasted;
    state.counters["paste_ms"] = pasteMs;
    state.counters["paste_statements"] = static_cast<double>(pasteStatements);
    state.counters["superspot_keys_after"] = static_cast<double>(superSpotKeys);
}

}  // namespace

BENCHMARK(BM_MetadataKeysWindowOpenAndPaste)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
